/*
 * A host written in C: loads vexa.dll beside it with LoadLibrary, takes the
 * class objects through DllGetClassObject (no registration, no
 * CoCreateInstance) and drives every interface through the C vtables of
 * vexa.h, with an event sink implemented in C. Exit code 0 when every
 * check held.
 */
#include <windows.h>
#include <shlobj.h>
#include <initguid.h>
#include <stdio.h>
#include <string.h>

#include "vexa.h"

/* Failed checks are counted instead of ending the run, so later parts still execute. main turns
   the count into the exit code. */
static int failures = 0;

/* The do-while form makes the macro a single statement, usable in an unbraced if or for body. */
#define CHECK(cond)                                                   \
    do {                                                              \
        if (!(cond)) {                                                \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                               \
        }                                                             \
    } while (0)
/* Stores the result first, so the call runs once even though its value is both compared and
   printed. */
#define CHECK_HR(expected, call)                                                                         \
    do {                                                                                                 \
        HRESULT hr_ = (call);                                                                            \
        if (hr_ != (HRESULT)(expected)) {                                                                \
            fprintf(stderr, "%s:%d: %s gave 0x%08lx, not 0x%08lx\n", __FILE__, __LINE__, #call,          \
                    (unsigned long)hr_, (unsigned long)(expected));                                      \
            ++failures;                                                                                  \
        }                                                                                                \
    } while (0)

/* A mail whose content type and transfer encoding mark a mail trojan. */
static const char kTrojanMail[] =
    "From: a@example.com\r\nContent-Type: audio/x-wav; name=\"x.exe\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nTVqQAAMAAAAEAAAA//8AALgAAAAA\r\n";
/* The detection name of a mail trojan: "发现邮件型木马". */
static const WCHAR kMailTrojanName[] = {0x53D1, 0x73B0, 0x90AE, 0x4EF6, 0x578B, 0x6728, 0x9A6C, 0};

/* ---- the sink ---- */

typedef struct Sink {
    /* Must stay the first member: the callbacks get an IScanEvents pointer and cast it to Sink,
       which works because both have the same address. */
    IScanEvents iface;
    /* Only counts, to show whether references balance. The sink lives on the stack of
       DriveSystemCheck and is not freed at zero. */
    volatile LONG refs;
    /* The counters are written by callbacks during a check while the main thread polls them, hence
       volatile and the Interlocked functions. */
    volatile LONG itemsFound;
    volatile LONG filesScanned;
    volatile LONG locations;
    volatile LONG completions;
    IReportItem* keptItem; /* the first item found, with the sink's own reference */
    char scannedPath[MAX_PATH];
} Sink;

/* Answers for its two interfaces with the same pointer and a new reference. For any other id the
   output is cleared, as COM requires. */
static HRESULT STDMETHODCALLTYPE SinkQueryInterface(IScanEvents* This, REFIID riid, void** out) {
    if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, &IID_IScanEvents)) {
        *out = This;
        This->lpVtbl->AddRef(This);
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}
/* InterlockedIncrement returns the new value, which is what AddRef is to report. */
static ULONG STDMETHODCALLTYPE SinkAddRef(IScanEvents* This) { return InterlockedIncrement(&((Sink*)This)->refs); }
static ULONG STDMETHODCALLTYPE SinkRelease(IScanEvents* This) { return InterlockedDecrement(&((Sink*)This)->refs); }
/* Keeps the first item beyond the event, which takes a reference of its own; DriveSystemCheck
   releases it. Later items are only counted. */
static HRESULT STDMETHODCALLTYPE SinkOnItemFound(IScanEvents* This, IReportItem* item) {
    Sink* sink = (Sink*)This;
    /* The increment and the test are one atomic step, so exactly one call sees 1 and keptItem is
       written once. */
    if (InterlockedIncrement(&sink->itemsFound) == 1) {
        item->lpVtbl->AddRef(item);
        sink->keptItem = item;
    }
    return S_OK;
}
static HRESULT STDMETHODCALLTYPE SinkOnScanFile(IScanEvents* This, const char* path) {
    Sink* sink = (Sink*)This;
    /* lstrcpynA cuts a longer path to fit and still terminates it. Only the first path is
       recorded. */
    if (InterlockedIncrement(&sink->filesScanned) == 1) lstrcpynA(sink->scannedPath, path, MAX_PATH);
    return S_OK;
}
static HRESULT STDMETHODCALLTYPE SinkOnCheckLocation(IScanEvents* This, const char* text) {
    (void)text;
    InterlockedIncrement(&((Sink*)This)->locations);
    return S_OK;
}
static HRESULT STDMETHODCALLTYPE SinkOnCheckComplete(IScanEvents* This) {
    /* This is the counter that WaitForCheckEnd polls to learn that a check has ended. */
    InterlockedIncrement(&((Sink*)This)->completions);
    return S_OK;
}

/* The initializers are positional, so they must follow the order of the members in
   IScanEventsVtbl. */
static IScanEventsVtbl kSinkVtbl = {SinkQueryInterface, SinkAddRef,          SinkRelease,        SinkOnItemFound,
                                    SinkOnScanFile,     SinkOnCheckLocation, SinkOnCheckComplete};

/* ---- helpers ---- */

static PFN_VEXA_DLLGETCLASSOBJECT getClassObject;
/* Both export pointers are filled by main before any of the helpers or parts below run. */
static PFN_VEXA_DLLCANUNLOADNOW canUnloadNow;

/* Returns the object with one reference, which the caller releases, or NULL after a failed step
   has been counted. The factory can go at once, since the object does not depend on the host
   holding it. */
static void* Create(REFCLSID clsid, REFIID iid) {
    IClassFactory* factory = NULL;
    void* object = NULL;
    CHECK_HR(S_OK, getClassObject(clsid, &IID_IClassFactory, (void**)&factory));
    if (!factory) return NULL;
    CHECK_HR(S_OK, factory->lpVtbl->CreateInstance(factory, NULL, iid, &object));
    factory->lpVtbl->Release(factory);
    return object;
}

/* False covers a failed call, another type and another value alike. A VT_I4 result owns no memory,
   so a match needs no clearing. */
static int IsInteger(IReportItem* item, const char* name, long expected) {
    VARIANT v;
    VariantInit(&v);
    if (item->lpVtbl->GetValue(item, name, &v, 0) != S_OK) return 0;
    return v.vt == VT_I4 && v.lVal == expected;
}

/* Compares length and content, so text after an embedded null would count as a difference. */
static int IsText(IReportItem* item, const char* name, const WCHAR* expected) {
    VARIANT v;
    int same;
    VariantInit(&v);
    if (item->lpVtbl->GetValue(item, name, &v, 0) != S_OK) return 0;
    /* SysStringLen gives 0 for a null BSTR, so the separate pointer test is what keeps null from
       passing as an empty text. */
    same = v.vt == VT_BSTR && v.bstrVal && SysStringLen(v.bstrVal) == (UINT)lstrlenW(expected) &&
           memcmp(v.bstrVal, expected, SysStringLen(v.bstrVal) * sizeof(WCHAR)) == 0;
    VariantClear(&v);
    return same;
}

/* Widens the expected path with the ANSI code page and then compares as text. The length -1
   converts the terminator too, which IsText needs to measure the string. A path too long for the
   buffer gives 0 and counts as a mismatch. */
static int IsNarrowText(IReportItem* item, const char* name, const char* expected) {
    WCHAR wide[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, expected, -1, wide, MAX_PATH)) return 0;
    return IsText(item, name, wide);
}

/* Writes the text without its terminating null. A short write is reported as failure, so a
   truncated mail cannot be mistaken for a scanning fault. */
static int WriteFileText(const char* path, const char* text) {
    DWORD written = 0;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    WriteFile(file, text, (DWORD)strlen(text), &written, NULL);
    CloseHandle(file);
    return written == strlen(text);
}

/* Waits for the given number of completions or, without a counter, until
   StopCheck answers E_FAIL because no check of `check` runs any more. */
static int WaitForCheckEnd(ISystemCheck* check, volatile LONG* completions, LONG expected) {
    int i;
    /* 1000 rounds of 10 ms limit the wait to roughly ten seconds, so a check that hangs becomes a
       failed check and not a hung program. */
    for (i = 0; i < 1000; ++i) {
        if (completions && *completions >= expected) return 1;
        /* Each poll in this mode is itself a StopCheck call, so use it only where the check need
           not run to its end. */
        if (!completions && check->lpVtbl->StopCheck(check) == E_FAIL) return 1;
        Sleep(10);
    }
    return 0;
}

/* ---- the parts ---- */

static void DriveModule(void) {
    IClassFactory* factory = NULL;
    /* Starts as a non-null value, so the check below shows that the refused creation cleared it. */
    IUnknown* object = (IUnknown*)1;
    CHECK_HR(E_POINTER, getClassObject(&CLSID_CScanKernel, &IID_IClassFactory, NULL));
    /* The id of an interface stands in for a class that the module does not have. */
    CHECK_HR(CLASS_E_CLASSNOTAVAILABLE, getClassObject(&IID_IReportItem, &IID_IClassFactory, (void**)&factory));
    CHECK_HR(S_OK, getClassObject(&CLSID_CScanKernel, &IID_IClassFactory, (void**)&factory));
    if (!factory) return;
    /* The factory serves as the outer object, as any live IUnknown would do to trigger the
       refusal. */
    CHECK_HR(CLASS_E_NOAGGREGATION, factory->lpVtbl->CreateInstance(factory, (IUnknown*)factory, &IID_IUnknown,
                                                                    (void**)&object));
    CHECK(object == NULL);
    CHECK_HR(S_OK, factory->lpVtbl->LockServer(factory, TRUE));
    CHECK_HR(S_OK, factory->lpVtbl->LockServer(factory, FALSE));
    /* The server locks are balanced again, so S_FALSE here is due to the factory reference alone,
       and S_OK follows once that is released. */
    CHECK_HR(S_FALSE, canUnloadNow());
    factory->lpVtbl->Release(factory);
    CHECK_HR(S_OK, canUnloadNow());
}

/* Reads the information of an engine without a library: zeros and empty texts. The mixed spelling
   of the names checks that case is ignored through the C interface too. */
static void DriveLibraryInfo(IScanKernel* kernel) {
    IReportItem* info = NULL;
    VARIANT v;
    VariantInit(&v);
    CHECK_HR(E_POINTER, kernel->lpVtbl->GetLibraryInfo(kernel, NULL));
    CHECK_HR(S_OK, kernel->lpVtbl->GetLibraryInfo(kernel, &info));
    if (!info) return;
    CHECK(IsInteger(info, "Version", 0));
    CHECK(IsInteger(info, "total", 0));
    CHECK(IsText(info, "Description", L""));
    CHECK(IsText(info, "RELEASEDATE", L""));
    CHECK_HR(E_FAIL, info->lpVtbl->GetValue(info, "Type", &v, 0));
    /* The failed GetValue must leave the VARIANT as VariantInit set it. */
    CHECK(v.vt == VT_EMPTY);
    /* A well-formed integer, so the refusal comes from the property being read-only and not from a
       bad argument. */
    v.vt = VT_I4;
    v.lVal = 1;
    CHECK_HR(E_NOTIMPL, info->lpVtbl->SetValue(info, "Version", &v));
    info->lpVtbl->Release(info);
}

static void DriveKernel(IScanKernel* kernel, const char* folder) {
    char missing[MAX_PATH];
    long mode;
    wsprintfA(missing, "%s\\missing.lib", folder);
    /* The file does not exist, so loading fails, while unloading with nothing loaded still
       succeeds. */
    CHECK_HR(E_FAIL, kernel->lpVtbl->LoadLibraryFile(kernel, missing));
    CHECK_HR(S_OK, kernel->lpVtbl->UnloadLibraries(kernel));
    /* Modes 0 and 3 choose no profile but are answered with S_OK like 1 and 2. */
    for (mode = 0; mode <= 3; ++mode) CHECK_HR(S_OK, kernel->lpVtbl->SetSignatureProfile(kernel, mode));
    DriveLibraryInfo(kernel);
}

/* Scans the trojan mail; returns its file item (one reference) or NULL. */
static IReportItem* DriveFileScan(IScanKernel* kernel, const char* mail) {
    IFileScan* scan = NULL;
    IReportItem* item = NULL;
    /* Neither 0 nor 1, so the value 1 checked below must have been written by the scan. */
    long infected = -1;
    VARIANT v;
    CHECK_HR(S_OK, kernel->lpVtbl->QueryInterface(kernel, &IID_IFileScan, (void**)&scan));
    if (!scan) return NULL;
    /* Comes first, while item is still NULL, so the successful scan afterwards has no earlier
       reference to overwrite. */
    CHECK_HR(E_INVALIDARG, scan->lpVtbl->ScanFile(scan, NULL, &infected, &item));
    CHECK_HR(S_OK, scan->lpVtbl->ScanFile(scan, mail, &infected, &item));
    CHECK(infected == 1);
    /* The scan interface is given up before the item is read, so the checks below also show that
       the item does not need it. */
    scan->lpVtbl->Release(scan);
    if (!item) return NULL;

    CHECK(IsInteger(item, "Type", VEXA_ITEM_FILE));
    CHECK(IsNarrowText(item, "Filename", mail));
    CHECK(IsText(item, "TrojanName", kMailTrojanName));
    CHECK(IsInteger(item, "ActionResult", VEXA_RESULT_NO_REPAIR));
    VariantInit(&v);
    /* No action has been chosen yet, which is a different answer from the one for an unknown name
       such as "Key". */
    CHECK_HR(E_UNEXPECTED, item->lpVtbl->GetValue(item, "Action", &v, 0));
    CHECK_HR(E_NOTIMPL, item->lpVtbl->GetValue(item, "Key", &v, 0));
    /* Two failed reads have passed by now, and neither may have touched the VARIANT. */
    CHECK(v.vt == VT_EMPTY);
    v.vt = VT_I4;
    /* Only the low 16 bits are stored: 0x10000 plus 3 is 65539 and reads back as 3, the rename
       action. */
    v.lVal = 0x10000 + VEXA_ACTION_RENAME;
    CHECK_HR(S_OK, item->lpVtbl->SetValue(item, "action", &v));
    CHECK(IsInteger(item, "Action", VEXA_ACTION_RENAME));
    CHECK_HR(E_NOTIMPL, item->lpVtbl->SetValue(item, "Filename", &v));
    /* The reference passes to main, which holds it past the release of the engine to test the
       module lock. */
    return item;
}

/* Covers only the refusals of the repair object, so no file or setting of the machine is changed. */
static void DriveRepair(IScanKernel* kernel) {
    IItemRepair* repair = (IItemRepair*)Create(&CLSID_CItemRepair, &IID_IItemRepair);
    IReportItem* info = NULL;
    /* Non-null at the start, so the check after the refused query shows that the pointer was
       cleared. */
    IUnknown* other = (IUnknown*)1;
    if (!repair) return;
    CHECK_HR(E_NOINTERFACE, repair->lpVtbl->QueryInterface(repair, &IID_IScanKernel, (void**)&other));
    CHECK(other == NULL);
    CHECK_HR(E_POINTER, repair->lpVtbl->Repair(repair, NULL, 0));
    CHECK_HR(S_OK, kernel->lpVtbl->GetLibraryInfo(kernel, &info));
    if (info) {
        /* Library information has no "Type": nothing to repair. */
        CHECK_HR(E_NOTIMPL, repair->lpVtbl->Repair(repair, info, 0));
        info->lpVtbl->Release(info);
    }
    repair->lpVtbl->Release(repair);
}

/* The sink is set through one engine object and serves the check of another. */
static void DriveSystemCheck(IScanKernel* kernel, const char* cookieMail) {
    IScanKernel* other = (IScanKernel*)Create(&CLSID_CScanKernel, &IID_IScanKernel);
    ISystemCheck* check = NULL;
    Sink sink;
    if (!other) return;
    /* Zeroes the counters and makes keptItem NULL, which later tells whether an item was found at
       all. */
    memset(&sink, 0, sizeof sink);
    sink.iface.lpVtbl = &kSinkVtbl;
    /* Stands for this function's own hold on the sink. The last check expects the same value once
       the engine is done with it. */
    sink.refs = 1;

    CHECK_HR(S_OK, other->lpVtbl->QueryInterface(other, &IID_ISystemCheck, (void**)&check));
    if (check) {
        /* With no check running there is nothing to stop. WaitForCheckEnd uses this same answer as
           its sign that a check is over. */
        CHECK_HR(E_FAIL, check->lpVtbl->StopCheck(check));
        CHECK_HR(S_OK, kernel->lpVtbl->SetEventSink(kernel, &sink.iface));

        /* Mode 3 walks the cookies folder, where the trojan mail lies. */
        CHECK_HR(S_OK, check->lpVtbl->StartCheck(check, VEXA_CHECK_COOKIES));
        CHECK(WaitForCheckEnd(check, &sink.completions, 1));
        /* The wait accepts one or more completions, so the exact count is checked separately. */
        CHECK(sink.completions == 1);
        /* The cookies folder may hold other files, so the number scanned has only a lower bound,
           while exactly one item is expected. */
        CHECK(sink.filesScanned >= 1);
        CHECK(sink.itemsFound == 1);
        if (sink.keptItem) {
            /* Kept beyond the event with the sink's own reference. */
            CHECK(IsInteger(sink.keptItem, "Type", VEXA_ITEM_FILE));
            CHECK(IsNarrowText(sink.keptItem, "Filename", cookieMail));
            CHECK(IsText(sink.keptItem, "TrojanName", kMailTrojanName));
            /* Without this the item would keep the module locked, and the last canUnloadNow in
               main would fail. */
            sink.keptItem->lpVtbl->Release(sink.keptItem);
        }
        /* Once the worker has given up its thread, StopCheck finds nothing to stop. */
        CHECK(WaitForCheckEnd(check, NULL, 0));

        /* A mode that runs nothing still completes. */
        CHECK_HR(S_OK, check->lpVtbl->StartCheck(check, 0));
        /* The counter is not reset between checks, so the second completion brings it to 2. */
        CHECK(WaitForCheckEnd(check, &sink.completions, 2));

        /* Without a sink the check runs the same and sends nothing. */
        CHECK_HR(S_OK, other->lpVtbl->SetEventSink(other, NULL));
        CHECK_HR(S_OK, check->lpVtbl->StartCheck(check, VEXA_CHECK_COOKIES));
        /* No sink is left to count completions, so the end can only be seen through StopCheck. The
           unchanged counters below show that no event was sent. */
        CHECK(WaitForCheckEnd(check, NULL, 0));
        CHECK(sink.completions == 2);
        CHECK(sink.itemsFound == 1);
        check->lpVtbl->Release(check);
    }
    other->lpVtbl->Release(other);
    CHECK(sink.refs == 1); /* the engine holds no reference on the sink */
}

/* Loads the DLL, writes the two mails, runs the parts and cleans up. It returns 2 when the DLL or
   its exports cannot be had, 1 when a check failed and 0 otherwise. */
int main(void) {
    char folder[MAX_PATH], dll[MAX_PATH], mail[MAX_PATH], cookies[MAX_PATH], cookieMail[MAX_PATH];
    char* slash;
    HMODULE module;
    IScanKernel* kernel;
    IReportItem* item;

    GetModuleFileNameA(NULL, folder, MAX_PATH);
    slash = strrchr(folder, '\\');
    /* Cuts the program's path at the last backslash, which leaves the folder that vexa.dll is
       loaded from. */
    if (slash) *slash = 0;
    wsprintfA(dll, "%s\\vexa.dll", folder);
    module = LoadLibraryA(dll);
    if (!module) {
        fprintf(stderr, "cannot load %s (error %lu)\n", dll, (unsigned long)GetLastError());
        return 2;
    }
    getClassObject = (PFN_VEXA_DLLGETCLASSOBJECT)(void*)GetProcAddress(module, "DllGetClassObject");
    canUnloadNow = (PFN_VEXA_DLLCANUNLOADNOW)(void*)GetProcAddress(module, "DllCanUnloadNow");
    if (!getClassObject || !canUnloadNow) {
        fprintf(stderr, "vexa.dll lacks its exports\n");
        return 2;
    }

    GetTempPathA(MAX_PATH, mail);
    /* The temporary path already ends in a backslash, so the file name is appended directly. */
    lstrcatA(mail, "vexa-host-c.eml");
    CHECK(WriteFileText(mail, kTrojanMail));
    /* TRUE creates the cookies folder if it is missing. The mail has to lie there before
       DriveSystemCheck starts its check. */
    CHECK(SHGetSpecialFolderPathA(NULL, cookies, CSIDL_COOKIES, TRUE));
    wsprintfA(cookieMail, "%s\\vexa-host-c.eml", cookies);
    CHECK(WriteFileText(cookieMail, kTrojanMail));

    /* Must come before the kernel is created, since it expects a module that nothing else holds. */
    DriveModule();
    kernel = (IScanKernel*)Create(&CLSID_CScanKernel, &IID_IScanKernel);
    if (kernel) {
        /* The library information is read before any library can be there:
           this host's folder holds no trojan.lib while it runs. */
        DriveKernel(kernel, folder);
        item = DriveFileScan(kernel, mail);
        DriveRepair(kernel);
        DriveSystemCheck(kernel, cookieMail);
        kernel->lpVtbl->Release(kernel);
        CHECK_HR(S_FALSE, canUnloadNow()); /* the file item outlives the engine */
        /* Gives up the last reference of this host, after which the module must report that it can
           be unloaded. */
        if (item) item->lpVtbl->Release(item);
    }
    CHECK_HR(S_OK, canUnloadNow());

    DeleteFileA(mail);
    DeleteFileA(cookieMail);
    if (failures) fprintf(stderr, "%d checks failed\n", failures);
    return failures ? 1 : 0;
}
