/* Plays Windows ending the user's session for one program, as the system does at log-off: every
 * top-level window of the program's process is asked WM_QUERYENDSESSION; when none refuses, each
 * is told WM_ENDSESSION, and once those calls have returned the process is ended, whatever it
 * was still doing.
 *
 *   end_session.exe <program file name, e.g. wispen.exe>
 *
 * It waits for one line on standard input before it asks, so that a test can start it ahead
 * and choose the moment without Wine's start-up time in between. Prints one line per window and
 * message with the answer, then "ended" or the reason it did not end the process. Exit status:
 * 0 when the process was ended after every window agreed, 1 otherwise. */
#include <windows.h>
/* After windows.h, whose types it uses. */
#include <tlhelp32.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#define MAX_WINDOWS 256
/* Windows waits five seconds for a window's answer before it counts the program as hung. */
#define ANSWER_MS 5000

struct windows_of_process {
    DWORD process;
    HWND found[MAX_WINDOWS];
    int count;
};

static DWORD process_named(const wchar_t* name) {
    PROCESSENTRY32W entry;
    DWORD found = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, name) == 0) {
            found = entry.th32ProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return found;
}

static BOOL CALLBACK collect_window(HWND window, LPARAM context) {
    struct windows_of_process* windows = (struct windows_of_process*)context;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == windows->process && windows->count < MAX_WINDOWS)
        windows->found[windows->count++] = window;
    return TRUE;
}

static void describe_window(HWND window, char* text, size_t size) {
    wchar_t class_name[128] = L"";
    wchar_t title[128] = L"";
    GetClassNameW(window, class_name, 128);
    GetWindowTextW(window, title, 128);
    snprintf(text, size, "%p %ls \"%ls\"%s", (void*)window, class_name, title,
             IsWindowVisible(window) ? " shown" : " hidden");
}

int wmain(int argc, wchar_t** argv) {
    struct windows_of_process windows;
    char line[64];
    char name[400];
    DWORD_PTR answer = 0;
    int i;

    if (argc != 2) {
        fprintf(stderr, "usage: end_session.exe <program file name>\n");
        return 2;
    }
    fgets(line, sizeof line, stdin);

    memset(&windows, 0, sizeof windows);
    windows.process = process_named(argv[1]);
    if (!windows.process) {
        printf("no process named %ls\n", argv[1]);
        return 1;
    }
    EnumWindows(collect_window, (LPARAM)&windows);
    if (windows.count == 0) {
        printf("process %lu has no top-level window\n", (unsigned long)windows.process);
        return 1;
    }

    for (i = 0; i < windows.count; ++i) {
        describe_window(windows.found[i], name, sizeof name);
        if (!SendMessageTimeoutW(windows.found[i], WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                                 ANSWER_MS, &answer)) {
            printf("WM_QUERYENDSESSION %s: no answer within %d ms\n", name, ANSWER_MS);
            return 1;
        }
        printf("WM_QUERYENDSESSION %s: %s\n", name, answer ? "may end" : "refused");
        fflush(stdout);
        if (!answer) {
            /* The session goes on: the windows asked so far hear that it does not end. */
            for (int told = 0; told <= i; ++told)
                SendMessageTimeoutW(windows.found[told], WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF,
                                    SMTO_ABORTIFHUNG, ANSWER_MS, &answer);
            return 1;
        }
    }
    for (i = 0; i < windows.count; ++i) {
        describe_window(windows.found[i], name, sizeof name);
        if (!SendMessageTimeoutW(windows.found[i], WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                                 ANSWER_MS, &answer))
            printf("WM_ENDSESSION %s: no answer within %d ms\n", name, ANSWER_MS);
        else
            printf("WM_ENDSESSION %s: returned\n", name);
        fflush(stdout);
    }

    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, windows.process);
    if (!process) {
        printf("cannot open process %lu to end it (%lu)\n", (unsigned long)windows.process,
               (unsigned long)GetLastError());
        return 1;
    }
    /* A process that ended on its own after WM_ENDSESSION is no failure. */
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0 && !TerminateProcess(process, 0)) {
        printf("cannot end process %lu (%lu)\n", (unsigned long)windows.process,
               (unsigned long)GetLastError());
        CloseHandle(process);
        return 1;
    }
    WaitForSingleObject(process, ANSWER_MS);
    CloseHandle(process);
    printf("ended\n");
    return 0;
}
