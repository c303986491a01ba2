/*
 * vexa.h - interface of the vexa scanning engine (vexa.dll).
 *
 * Usable from C and from C++. C hosts call through the vtables:
 *     kernel->lpVtbl->LoadLibraryFile(kernel, "C:\\sigs\\extra.lib");
 * C++ hosts call the abstract classes directly.
 *
 * The GUIDs are declared with DEFINE_GUID: include <initguid.h> before this
 * header in exactly one source file of the host to emit their definitions.
 *
 * All texts are narrow strings in the active ANSI code page.
 *
 * Process-wide: every engine object of a process shares one event sink slot
 * and one signature library. SetEventSink on any engine object redirects the
 * events of every engine object's check; LoadLibraryFile and UnloadLibraries
 * on any of them change what every scan finds. A host keeps its sink alive
 * until no check of any engine object can still send to it. Only
 * SetSignatureProfile belongs to one engine object. A sink may release the
 * last reference on an engine from inside an event: the check then stops and
 * the engine lives on until its worker has ended.
 */
#ifndef VEXA_H
#define VEXA_H

#include <windows.h>
#include <ole2.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Classes */
DEFINE_GUID(CLSID_CScanKernel, 0x0c8e471e, 0xff9d, 0x4121, 0x87, 0x61, 0x07, 0x8b, 0x6f, 0xd5, 0xd8, 0x7f);
DEFINE_GUID(CLSID_CItemRepair, 0x480771a2, 0x4a51, 0x46ba, 0xb3, 0xa1, 0xc9, 0x6e, 0xd8, 0x56, 0x92, 0xf6);

/* Interfaces */
DEFINE_GUID(IID_IScanKernel, 0xf0d1e8c2, 0x04e2, 0x4c32, 0x9c, 0x4b, 0x8d, 0xd3, 0x0a, 0x62, 0x71, 0x9d);
DEFINE_GUID(IID_IFileScan, 0xaa3530bc, 0x13ba, 0x4f89, 0x98, 0xa3, 0xb2, 0x4e, 0xe0, 0x8d, 0x58, 0x56);
DEFINE_GUID(IID_ISystemCheck, 0x4df884ff, 0xcb68, 0x45db, 0xa0, 0x73, 0xeb, 0x91, 0xa4, 0x39, 0xf4, 0xb2);
DEFINE_GUID(IID_IReportItem, 0x9ae57d2e, 0x7c4c, 0x470d, 0xb3, 0x14, 0xaa, 0xdc, 0xb4, 0xdd, 0x79, 0x7d);
DEFINE_GUID(IID_IItemRepair, 0xfe0e67c2, 0xa42b, 0x47a9, 0xa1, 0xa7, 0x8e, 0x31, 0x2e, 0x16, 0xe9, 0xcf);
/* The engine never queries the host's sink; this identity is for hosts that
   answer QueryInterface on their own sink object. */
DEFINE_GUID(IID_IScanEvents, 0x481fe64c, 0x8f40, 0x4b51, 0x9c, 0x4b, 0x1c, 0x2e, 0x7a, 0x5d, 0x62, 0x52);

/* Report item property codes */
enum VexaItemType {
    VEXA_ITEM_REGISTRY = 0,
    VEXA_ITEM_FILE = 1,
    VEXA_ITEM_INI = 2
};

/* "SubType" of registry items: what the registry repair does. */
enum VexaRegistrySubType {
    VEXA_SUBTYPE_CHM = 0,
    VEXA_SUBTYPE_SCR = 1,
    VEXA_SUBTYPE_EXE = 2,
    VEXA_SUBTYPE_TXT = 3,
    VEXA_SUBTYPE_HTA = 4,
    VEXA_SUBTYPE_COM = 5,
    VEXA_SUBTYPE_BAT = 6,
    VEXA_SUBTYPE_PIF = 7,
    VEXA_SUBTYPE_STARTUP_VALUE = 8
};

/* "Action" of file items: what the host wants done with the file. */
enum VexaFileAction {
    VEXA_ACTION_NOT_CHOSEN = -1,
    VEXA_ACTION_LEAVE = 0,
    VEXA_ACTION_NOTHING = 1,
    VEXA_ACTION_DELETE = 2,
    VEXA_ACTION_RENAME = 3
};

/* "ActionResult" of file items: outcome of the last repair. */
enum VexaActionResult {
    VEXA_RESULT_NO_REPAIR = -1,
    VEXA_RESULT_DONE = 0,
    VEXA_RESULT_AT_RESTART = 1,
    VEXA_RESULT_FAILED = 2
};

/* Check modes of ISystemCheck::StartCheck */
enum VexaCheckMode {
    VEXA_CHECK_PROCESSES = 1,
    VEXA_CHECK_CONFIGURATION = 2,
    VEXA_CHECK_COOKIES = 3,
    VEXA_CHECK_FILE_SYSTEM = 4
};

/* Signature profiles of IScanKernel::SetSignatureProfile */
enum VexaSignatureProfile {
    VEXA_PROFILE_FULL = 1,
    VEXA_PROFILE_FLAGGED = 2
};

/* Failures of IFileScan::ScanFile. Whenever ScanFile returns anything but
   S_OK, *infected is 0, no item is handed out, and the file was NOT examined:
   a host must count it as an error, never as clean.
     - a file that cannot be opened: HRESULT_FROM_WIN32 of the open's error
       (for instance 0x80070002, file not found; 0x80070020, sharing violation);
     - VEXA_E_NOT_DISK_FILE: the name opens a device, pipe or FIFO (such as
       "nul.txt", "com1.exe" or a FIFO met in a folder), not a file on disk;
     - VEXA_E_READ_FAULT: the file's bytes could not be read, for instance
       because it shrank while it was scanned or its medium failed.
   E_INVALIDARG still means a null path or infected. A cookie that cannot be
   opened is still judged by its path and name and may be reported found. */
#define VEXA_E_NOT_DISK_FILE ((HRESULT)0x800700DEL)  /* HRESULT_FROM_WIN32(ERROR_BAD_FILE_TYPE): a device, pipe or FIFO */
#define VEXA_E_READ_FAULT    ((HRESULT)0x8007001EL)  /* HRESULT_FROM_WIN32(ERROR_READ_FAULT): the file shrank or its bytes could not be read */

/* Why a file repair (IItemRepair::Repair of a file item) was scheduled for
   the next restart (S_FALSE) or not done (E_FAIL): the calling thread's last
   error (GetLastError) right after Repair returns. ERROR_SHARING_VIOLATION or
   ERROR_LOCK_VIOLATION for a file in use (the only reason a repair is
   scheduled), ERROR_ALREADY_EXISTS when NAME.malicious exists, any other
   platform error of the operation, or one of these: */
#define VEXA_REASON_LINK          681   /* ERROR_STOPPED_ON_SYMLINK: the file is reached through a symbolic or hard link or another reparse point */
#define VEXA_REASON_NOT_EXAMINED  1006  /* ERROR_FILE_INVALID: the file there is not the one the scan examined */
#define VEXA_REASON_NOT_ON_DISK   1920  /* ERROR_CANT_ACCESS_FILE: the platform reported success, but the disk does not show it */
#define VEXA_REASON_AMBIGUOUS     52    /* ERROR_DUP_NAME: names in one folder differ only in letter case */

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus) && !defined(CINTERFACE)

struct IReportItem;
struct IScanEvents;

MIDL_INTERFACE("9ae57d2e-7c4c-470d-b314-aadcb4dd797d")
IReportItem : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetValue(const char* name, VARIANT* value, long reserved) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetValue(const char* name, const VARIANT* value) = 0;
};

MIDL_INTERFACE("481fe64c-8f40-4b51-9c4b-1c2e7a5d6252")
IScanEvents : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE OnItemFound(IReportItem* item) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnScanFile(const char* path) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnCheckLocation(const char* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnCheckComplete(void) = 0;
};

MIDL_INTERFACE("f0d1e8c2-04e2-4c32-9c4b-8dd30a62719d")
IScanKernel : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE SetEventSink(IScanEvents* sink) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLibraryInfo(IReportItem** info) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadLibraryFile(const char* path) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnloadLibraries(void) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSignatureProfile(long mode) = 0;
};

MIDL_INTERFACE("aa3530bc-13ba-4f89-98a3-b24ee08d5856")
IFileScan : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE ScanFile(const char* path, long* infected, IReportItem** item) = 0;
};

MIDL_INTERFACE("4df884ff-cb68-45db-a073-eb91a439f4b2")
ISystemCheck : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE StartCheck(long mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopCheck(void) = 0;
};

MIDL_INTERFACE("fe0e67c2-a42b-47a9-a1a7-8e312e16e9cf")
IItemRepair : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Repair(IReportItem* item, long reserved) = 0;
};

#else /* C style interface */

typedef struct IReportItem IReportItem;
typedef struct IScanEvents IScanEvents;
typedef struct IScanKernel IScanKernel;
typedef struct IFileScan IFileScan;
typedef struct ISystemCheck ISystemCheck;
typedef struct IItemRepair IItemRepair;

typedef struct IReportItemVtbl {
    BEGIN_INTERFACE
    HRESULT (STDMETHODCALLTYPE *QueryInterface)(IReportItem* This, REFIID riid, void** ppvObject);
    ULONG (STDMETHODCALLTYPE *AddRef)(IReportItem* This);
    ULONG (STDMETHODCALLTYPE *Release)(IReportItem* This);
    HRESULT (STDMETHODCALLTYPE *GetValue)(IReportItem* This, const char* name, VARIANT* value, long reserved);
    HRESULT (STDMETHODCALLTYPE *SetValue)(IReportItem* This, const char* name, const VARIANT* value);
    END_INTERFACE
} IReportItemVtbl;
struct IReportItem { CONST_VTBL struct IReportItemVtbl* lpVtbl; };

typedef struct IScanEventsVtbl {
    BEGIN_INTERFACE
    HRESULT (STDMETHODCALLTYPE *QueryInterface)(IScanEvents* This, REFIID riid, void** ppvObject);
    ULONG (STDMETHODCALLTYPE *AddRef)(IScanEvents* This);
    ULONG (STDMETHODCALLTYPE *Release)(IScanEvents* This);
    HRESULT (STDMETHODCALLTYPE *OnItemFound)(IScanEvents* This, IReportItem* item);
    HRESULT (STDMETHODCALLTYPE *OnScanFile)(IScanEvents* This, const char* path);
    HRESULT (STDMETHODCALLTYPE *OnCheckLocation)(IScanEvents* This, const char* text);
    HRESULT (STDMETHODCALLTYPE *OnCheckComplete)(IScanEvents* This);
    END_INTERFACE
} IScanEventsVtbl;
struct IScanEvents { CONST_VTBL struct IScanEventsVtbl* lpVtbl; };

typedef struct IScanKernelVtbl {
    BEGIN_INTERFACE
    HRESULT (STDMETHODCALLTYPE *QueryInterface)(IScanKernel* This, REFIID riid, void** ppvObject);
    ULONG (STDMETHODCALLTYPE *AddRef)(IScanKernel* This);
    ULONG (STDMETHODCALLTYPE *Release)(IScanKernel* This);
    HRESULT (STDMETHODCALLTYPE *SetEventSink)(IScanKernel* This, IScanEvents* sink);
    HRESULT (STDMETHODCALLTYPE *GetLibraryInfo)(IScanKernel* This, IReportItem** info);
    HRESULT (STDMETHODCALLTYPE *LoadLibraryFile)(IScanKernel* This, const char* path);
    HRESULT (STDMETHODCALLTYPE *UnloadLibraries)(IScanKernel* This);
    HRESULT (STDMETHODCALLTYPE *SetSignatureProfile)(IScanKernel* This, long mode);
    END_INTERFACE
} IScanKernelVtbl;
struct IScanKernel { CONST_VTBL struct IScanKernelVtbl* lpVtbl; };

typedef struct IFileScanVtbl {
    BEGIN_INTERFACE
    HRESULT (STDMETHODCALLTYPE *QueryInterface)(IFileScan* This, REFIID riid, void** ppvObject);
    ULONG (STDMETHODCALLTYPE *AddRef)(IFileScan* This);
    ULONG (STDMETHODCALLTYPE *Release)(IFileScan* This);
    HRESULT (STDMETHODCALLTYPE *ScanFile)(IFileScan* This, const char* path, long* infected, IReportItem** item);
    END_INTERFACE
} IFileScanVtbl;
struct IFileScan { CONST_VTBL struct IFileScanVtbl* lpVtbl; };

typedef struct ISystemCheckVtbl {
    BEGIN_INTERFACE
    HRESULT (STDMETHODCALLTYPE *QueryInterface)(ISystemCheck* This, REFIID riid, void** ppvObject);
    ULONG (STDMETHODCALLTYPE *AddRef)(ISystemCheck* This);
    ULONG (STDMETHODCALLTYPE *Release)(ISystemCheck* This);
    HRESULT (STDMETHODCALLTYPE *StartCheck)(ISystemCheck* This, long mode);
    HRESULT (STDMETHODCALLTYPE *StopCheck)(ISystemCheck* This);
    END_INTERFACE
} ISystemCheckVtbl;
struct ISystemCheck { CONST_VTBL struct ISystemCheckVtbl* lpVtbl; };

typedef struct IItemRepairVtbl {
    BEGIN_INTERFACE
    HRESULT (STDMETHODCALLTYPE *QueryInterface)(IItemRepair* This, REFIID riid, void** ppvObject);
    ULONG (STDMETHODCALLTYPE *AddRef)(IItemRepair* This);
    ULONG (STDMETHODCALLTYPE *Release)(IItemRepair* This);
    HRESULT (STDMETHODCALLTYPE *Repair)(IItemRepair* This, IReportItem* item, long reserved);
    END_INTERFACE
} IItemRepairVtbl;
struct IItemRepair { CONST_VTBL struct IItemRepairVtbl* lpVtbl; };

#endif /* C style interface */

#ifdef __cplusplus
extern "C" {
#endif
/* Exports of vexa.dll (no registration entry points). */
typedef HRESULT (STDAPICALLTYPE *PFN_VEXA_DLLGETCLASSOBJECT)(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
typedef HRESULT (STDAPICALLTYPE *PFN_VEXA_DLLCANUNLOADNOW)(void);
#ifdef __cplusplus
}
#endif

#endif /* VEXA_H */
