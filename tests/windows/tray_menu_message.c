/* Sends a program's tray icon what the notification area sends it for a right click: its own
 * callback message, with WM_CONTEXTMENU and the icon's id in the low and high words of lParam
 * and the place of the click in wParam (NOTIFYICON_VERSION_4). For a run where Wine's tray
 * passes no click to the icon at all, so that the menu the program shows for it can still be
 * opened by the message a right click on Windows ends in.
 *
 *   tray_menu_message.exe <x> <y>
 *
 * The receiver is the message window that Qt for Windows makes for its tray icons
 * ("QTrayIconMessageWindow"), with the callback message and icon id Qt registers for them
 * (WM_APP + 101, id 0: qwindowssystemtrayicon.cpp). Exit status 0 when the message was posted. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#define QT_TRAY_CALLBACK (WM_APP + 101)
#define QT_TRAY_ICON_ID 0

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: tray_menu_message.exe <x> <y>\n");
        return 2;
    }
    const int x = _wtoi(argv[1]);
    const int y = _wtoi(argv[2]);
    const HWND receiver = FindWindowW(NULL, L"QTrayIconMessageWindow");
    if (!receiver) {
        printf("no tray icon message window\n");
        return 1;
    }
    if (!PostMessageW(receiver, QT_TRAY_CALLBACK, MAKEWPARAM(x, y),
                      MAKELPARAM(WM_CONTEXTMENU, QT_TRAY_ICON_ID))) {
        printf("cannot post to %p (%lu)\n", (void*)receiver, (unsigned long)GetLastError());
        return 1;
    }
    printf("posted WM_CONTEXTMENU at %d,%d to %p\n", x, y, (void*)receiver);
    return 0;
}
