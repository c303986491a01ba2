// Command lines and module paths to the full path of an existing file, the
// way the platform itself finds the program to start.
#ifndef VEXA_CHECKS_PROCESSES_COMMAND_LINE_H
#define VEXA_CHECKS_PROCESSES_COMMAND_LINE_H

namespace vexa::checks {

// True with the found file's full path in out (260 characters) when the
// command line or module path names an existing file. A null or empty line
// leaves out untouched; on false out is of no use.
bool ResolveCommandLine(const char* commandLine, char* out);

// The platform's program search over the candidates of one line (".exe"
// added to a name without an extension); false at once when outSize is
// below 260. A directory, or a result of 259 characters or more, fails.
bool SearchExecutable(const char* commandLine, char* out, unsigned long outSize);

}  // namespace vexa::checks

#endif
