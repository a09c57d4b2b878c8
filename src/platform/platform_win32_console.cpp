// Win32 implementation of the console window's routines (platform.h:
// consoleFacts, waitForEnter): what tells whether the program was started by
// a double click, and the wait for Enter before its own window closes.
#include "platform/platform.h"

#include <windows.h>

namespace platform {

ConsoleFacts consoleFacts() {
  ConsoleFacts facts;
  // The count of all processes of the console, also when more than the list
  // holds; 0 without a console.
  DWORD processes[2];
  facts.consoleProcesses = static_cast<int>(GetConsoleProcessList(processes, 2));
  // A console handle is one whose console mode can be read; a file, a pipe
  // or NUL has none.
  DWORD mode = 0;
  facts.inputIsConsole = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != FALSE;
  facts.outputIsConsole = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != FALSE;
  HWND window = GetConsoleWindow();
  facts.windowVisible = window != nullptr && IsWindowVisible(window) != FALSE;
  return facts;
}

void waitForEnter(int seconds) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(input, &mode) == FALSE) return;
  // Keys pressed while the run went on are not the answer.
  FlushConsoleInputBuffer(input);
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return;
    if (WaitForSingleObject(input, static_cast<DWORD>(deadline - now)) != WAIT_OBJECT_0) return;
    INPUT_RECORD record;
    DWORD read = 0;
    if (ReadConsoleInputA(input, &record, 1, &read) == FALSE) return;
    if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        record.Event.KeyEvent.wVirtualKeyCode == VK_RETURN) {
      return;
    }
  }
}

}  // namespace platform
