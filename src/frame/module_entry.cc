// The entry the Windows loader calls when the DLL is loaded into a process or unloaded from it,
// and when a thread of the process starts or ends. The library has nothing to set up or tear
// down for any of the four: its heap is made on first use and released by the C++ runtime's
// unload handlers, which the runtime runs itself after this entry returns from the detach. So
// every notification succeeds, and loading never fails on the library's account.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  static_cast<void>(module);
  static_cast<void>(reason);
  static_cast<void>(reserved);
  return TRUE;
}
