// Win32 implementation of the output directory's lock (platform.h:
// tryLockDirectory, unlockDirectory): a named mutex per directory, since a
// directory takes no lock of its own here.
#include "platform/platform.h"

#include <cstdint>
#include <string>

#include <windows.h>

// After windows.h, which it builds on.
#include <sddl.h>

namespace platform {

namespace {

void appendHex(std::wstring& text, unsigned long long value, int digits) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 15];
}

// Every user may wait on the mutex and release it once owned: runs of
// different users on one output directory then meet the same lock.
const wchar_t kEveryoneMayWait[] = L"D:(A;;0x00100001;;;WD)";  // SYNCHRONIZE | MUTEX_MODIFY_STATE

HANDLE openLockMutex(const std::wstring& name) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kEveryoneMayWait, SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    descriptor = nullptr;
  }
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
  SECURITY_ATTRIBUTES* security = descriptor != nullptr ? &attributes : nullptr;
  const DWORD access = SYNCHRONIZE | MUTEX_MODIFY_STATE;
  // The global namespace reaches the runs of every session; where it is
  // refused, the session's own namespace still keeps its runs apart.
  HANDLE mutex = CreateMutexExW(security, (L"Global\\" + name).c_str(), 0, access);
  if (mutex == nullptr) mutex = CreateMutexExW(security, (L"Local\\" + name).c_str(), 0, access);
  if (descriptor != nullptr) LocalFree(descriptor);
  return mutex;
}

}  // namespace

LockOutcome tryLockDirectory(const char* path, DirectoryLockHandle& lock) {
  // The lock is a named mutex, since a directory takes no lock of its own
  // here. Its name comes from the directory's identity, the volume and the
  // file index, so that every spelling of the path meets the same mutex;
  // nothing is created in the directory.
  DirectoryIdentity identity;
  if (!directoryIdentity(path, identity)) return LockUnavailable;

  std::wstring name = L"varnok-";
  appendHex(name, identity.volume, 8);
  appendHex(name, identity.index, 16);
  HANDLE mutex = openLockMutex(name);
  if (mutex == nullptr) return LockUnavailable;
  DWORD waited = WaitForSingleObject(mutex, 0);
  // An abandoned mutex is one whose run ended without releasing it, killed
  // for instance: it is ours now like any free one.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    lock.held = true;
    lock.handle = reinterpret_cast<std::intptr_t>(mutex);
    return LockAcquired;
  }
  CloseHandle(mutex);
  return waited == WAIT_TIMEOUT ? LockHeldByAnother : LockUnavailable;
}

void unlockDirectory(DirectoryLockHandle& lock) {
  if (!lock.held) return;
  HANDLE mutex = reinterpret_cast<HANDLE>(lock.handle);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  lock.held = false;
  lock.handle = 0;
}

}  // namespace platform
