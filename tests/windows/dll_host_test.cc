// A Windows host of xsub.dll: the system loader finds the DLL by its file name, each function is
// looked up by its plain name, and the DLL is unloaded and loaded again as a host that plugs it
// in would. The host links neither the DLL nor its import library.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "abi/library_names.h"
#include "support/test_util.h"
#include "xsub.h"

namespace xsub::test {
namespace {

using EncodeFn = decltype(&xsub_encode);
using Encode2Fn = decltype(&xsub_encode2);
using FreeFn = decltype(&freemem);
using GetSubBitmapFn = decltype(&GetSubBitmap);
using BitCopyFn = decltype(&BitCopy);
using BitsUsedFn = decltype(&BitsUsed);
using ScanFrameFn = decltype(&ScanFrame);

// The packet for the 4 x 2 bitmap 1 1 2 3 / 0 0 0 0 at (10, 20), palette entries 11 22 33,
// 44 55 66, 77 88 99, shown from 01:02:03.004 to 01:02:05.500: the timestamp text; width 4,
// height 2, left 10, top 20, right 13, bottom 21, bottom field at 2; entry 0 fixed at 00 00 FF,
// then the three entries; the top line as runs 2 x 1, 1 x 2, 1 x 3 (10 01, 01 10, 01 11) and a
// pad nibble; the bottom line as one run of 4 x 0 (00 0100 00).
const char* const kPacket =
    "5B 30 31 3A 30 32 3A 30 33 2E 30 30 34 2D 30 31 3A 30 32 3A 30 35 2E 35 30 30 5D "
    "04 00 02 00 0A 00 14 00 0D 00 15 00 02 00 00 00 FF 11 22 33 44 55 66 77 88 99 96 70 10";

// The DLL, loaded for the life of the object, and its functions by name.
class Library {
 public:
  Library() : module_(LoadLibraryA(kLibraryPath)) {}
  ~Library() { Unload(); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool Loaded() const { return module_ != nullptr; }
  void Unload() {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
  }
  // Null when the DLL exports no such name.
  template <typename Fn>
  Fn Find(const char* name) const {
    // Through void (*)(void), the one function type GCC lets stand for any other.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

// The process's heaps, the default one included. Loading the DLL adds its private heap (at
// the first allocation); unloading must take it away again.
std::vector<HANDLE> ProcessHeaps() {
  std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
  heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
  return heaps;
}

// The heap that `after` has and `before` had not, or null when there is not exactly one.
HANDLE NewHeap(const std::vector<HANDLE>& before, const std::vector<HANDLE>& after) {
  HANDLE found = nullptr;
  for (HANDLE heap : after) {
    bool old = false;
    for (HANDLE known : before) old = old || known == heap;
    if (old) continue;
    if (found != nullptr) return nullptr;
    found = heap;
  }
  return found;
}

// Blocks in use in heap, counted by walking it.
int BusyBlocks(HANDLE heap) {
  int busy = 0;
  PROCESS_HEAP_ENTRY entry;
  entry.lpData = nullptr;
  if (!HeapLock(heap)) return -1;
  while (HeapWalk(heap, &entry)) {
    if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) ++busy;
  }
  HeapUnlock(heap);
  return busy;
}

DWORD WINAPI RunFunction(void* function) {
  (*static_cast<std::function<void()>*>(function))();
  return 0;
}

// Runs work on a new native thread, so the loader sends the DLL a thread attach and a thread
// detach around it, and waits for it to end.
void OnNewThread(std::function<void()> work) {
  HANDLE const thread = CreateThread(nullptr, 0, RunFunction, &work, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  CloseHandle(thread);
}

TEST(DllHost, FindsAllSevenByTheirPlainNamesAndNoDecoratedOne) {
  Library library;
  ASSERT_TRUE(library.Loaded()) << "LoadLibrary(" << kLibraryPath << "): " << GetLastError();
  ASSERT_EQ(kExportedNames.size(), 7u);
  for (const std::string& name : kExportedNames) {
    EXPECT_NE(library.Find<void (*)()>(name.c_str()), nullptr) << name;
    // The i686 symbol name, which a DLL exporting its symbols rather than the listed names shows.
    EXPECT_EQ(library.Find<void (*)()>(("_" + name).c_str()), nullptr) << "_" << name;
  }
  EXPECT_EQ(library.Find<void (*)()>("xsub_encode@44"), nullptr);
  EXPECT_EQ(library.Find<void (*)()>("DllMain"), nullptr);
}

TEST(DllHost, EncodesAPacketThroughTheLoadedDll) {
  Library library;
  ASSERT_TRUE(library.Loaded());
  const auto encode = library.Find<EncodeFn>("xsub_encode");
  const auto encode2 = library.Find<Encode2Fn>("xsub_encode2");
  const auto release = library.Find<FreeFn>("freemem");
  ASSERT_TRUE(encode && encode2 && release);

  const Bytes pixels = FromHex("11 23 00 00");
  const uint8_t colors[9] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  int32_t size = 0;
  uint8_t* const packet = encode2(pixels.data(), 10, 20, 4, 2, colors, 3723004, 3725500, &size);
  ASSERT_EQ(size, 56);
  EXPECT_EQ(ToHex(packet, 56), kPacket);
  release(packet);
  // Entries 2 and 3 fixed at 00 00 00 and FF 00 00.
  uint8_t* const single =
      encode(pixels.data(), 10, 20, 4, 2, 0x11, 0x22, 0x33, 3723004, 3725500, &size);
  ASSERT_EQ(size, 56);
  EXPECT_EQ(ToHex(single + 44, 9), "11 22 33 00 00 00 FF 00 00");
  release(single);
  release(nullptr);
}

// The packet above, drawn through the DLL into an 8 x 4 bitmap at row 1, column 2, every index
// shown: its two lines land in rows 1 and 2 at byte column 1; every other byte keeps its 0xEE.
TEST(DllHost, DecodesThePacketItEncodedThroughTheLoadedDll) {
  Library library;
  ASSERT_TRUE(library.Loaded());
  const auto encode2 = library.Find<Encode2Fn>("xsub_encode2");
  const auto release = library.Find<FreeFn>("freemem");
  const auto getSubBitmap = library.Find<GetSubBitmapFn>("GetSubBitmap");
  ASSERT_TRUE(encode2 && release && getSubBitmap);

  const Bytes pixels = FromHex("11 23 00 00");
  const uint8_t colors[9] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  int32_t size = 0;
  uint8_t* const packet = encode2(pixels.data(), 10, 20, 4, 2, colors, 3723004, 3725500, &size);
  ASSERT_EQ(size, 56);
  Bytes bitmap(16, 0xEE);
  SubBitmapInfo info = {};
  info.rleData = packet + 53;
  info.topFieldStart = 0;
  info.bottomFieldStart = static_cast<int32_t>(ReadLe16(packet + 39));
  info.dataEnd = size - 53;
  info.backgroundIndex = -1;
  for (uint8_t& shown : info.colorShown) shown = 1;
  info.width = 4;
  info.height = 2;
  info.bitmap = bitmap.data();
  info.top = 1;
  info.left = 2;
  info.bitmapWidth = 8;
  info.bitmapHeight = 4;
  getSubBitmap(&info);
  EXPECT_EQ(ToHex(bitmap), "EE EE EE EE EE 11 23 EE EE 00 00 EE EE EE EE EE");
  EXPECT_EQ(info.backgroundIndex, 0);  // every index shown: none free to stand in for 0
  release(packet);
}

// The three bit-stream helpers answer through the DLL as the header says.
TEST(DllHost, BitStreamHelpersAnswerThroughTheLoadedDll) {
  Library library;
  ASSERT_TRUE(library.Loaded());
  const auto bitCopy = library.Find<BitCopyFn>("BitCopy");
  const auto bitsUsed = library.Find<BitsUsedFn>("BitsUsed");
  const auto scanFrame = library.Find<ScanFrameFn>("ScanFrame");
  ASSERT_TRUE(bitCopy && bitsUsed && scanFrame);

  const Bytes stream = FromHex("12 34 56 78");
  int32_t bitPos = 4;
  EXPECT_EQ(bitCopy(stream.data(), &bitPos, 8), 0x23u);  // bits 4..11: 0010 0011
  EXPECT_EQ(bitPos, 12);

  EXPECT_EQ(bitsUsed(0), 0);
  EXPECT_EQ(bitsUsed(1), 1);
  EXPECT_EQ(bitsUsed(0x12345), 17);
  EXPECT_EQ(bitsUsed(0x80000000u), 32);

  const Bytes frame = FromHex("FF 00 00 01 B3 00 00 00");  // last + 4 bytes for last 4
  int32_t pos = 0;
  EXPECT_EQ(scanFrame(frame.data(), &pos, 4), 1);
  EXPECT_EQ(pos, 1);
}

TEST(DllHost, PacketMadeOnOneThreadIsReleasedOnAnother) {
  const std::vector<HANDLE> heapsBefore = ProcessHeaps();
  Library library;
  ASSERT_TRUE(library.Loaded());
  const auto encode2 = library.Find<Encode2Fn>("xsub_encode2");
  const auto release = library.Find<FreeFn>("freemem");
  ASSERT_TRUE(encode2 && release);
  const Bytes pixels = FromHex("11 23 00 00");
  const uint8_t colors[9] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};

  uint8_t* packet = nullptr;
  int32_t size = 0;
  OnNewThread(
      [&] { packet = encode2(pixels.data(), 10, 20, 4, 2, colors, 3723004, 3725500, &size); });
  ASSERT_EQ(size, 56);
  EXPECT_EQ(ToHex(packet, 56), kPacket);
  const HANDLE privateHeap = NewHeap(heapsBefore, ProcessHeaps());
  ASSERT_NE(privateHeap, nullptr) << "the packet did not come from a heap of the DLL's own";
  EXPECT_NE(privateHeap, GetProcessHeap());
  EXPECT_TRUE(HeapValidate(privateHeap, 0, packet));
  const int busyWithPacket = BusyBlocks(privateHeap);

  OnNewThread([&] { release(packet); });
  EXPECT_EQ(BusyBlocks(privateHeap), busyWithPacket - 1);
  EXPECT_TRUE(HeapValidate(privateHeap, 0, nullptr));
}

TEST(DllHost, ThreadsStartAndEndWhileLoaded) {
  constexpr int kThreads = 8;
  constexpr int kPacketsPerThread = 200;
  // Two threads that already run when the DLL comes: one ends while it is loaded, so the DLL
  // gets a thread detach with no attach before it; the other outlives the DLL.
  HANDLE const stopEarly = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE const stopLate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(stopEarly && stopLate);
  std::function<void()> waitEarly = [stopEarly] { WaitForSingleObject(stopEarly, INFINITE); };
  std::function<void()> waitLate = [stopLate] { WaitForSingleObject(stopLate, INFINITE); };
  HANDLE const endsWhileLoaded = CreateThread(nullptr, 0, RunFunction, &waitEarly, 0, nullptr);
  HANDLE const outlivesTheDll = CreateThread(nullptr, 0, RunFunction, &waitLate, 0, nullptr);
  ASSERT_TRUE(endsWhileLoaded && outlivesTheDll);

  Library library;
  ASSERT_TRUE(library.Loaded());
  const auto encode2 = library.Find<Encode2Fn>("xsub_encode2");
  const auto release = library.Find<FreeFn>("freemem");
  ASSERT_TRUE(encode2 && release);
  const Bytes pixels = FromHex("11 23 00 00");
  const uint8_t colors[9] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  std::atomic<int> wrong{0};
  std::function<void()> work = [&] {
    for (int i = 0; i < kPacketsPerThread; ++i) {
      int32_t size = 0;
      uint8_t* const packet = encode2(pixels.data(), 10, 20, 4, 2, colors, 3723004, 3725500, &size);
      if (packet == nullptr || size != 56 || ToHex(packet, 56) != kPacket) ++wrong;
      release(packet);
    }
  };
  HANDLE threads[kThreads];
  for (HANDLE& thread : threads) {
    thread = CreateThread(nullptr, 0, RunFunction, &work, 0, nullptr);
    ASSERT_NE(thread, nullptr);
  }
  ASSERT_EQ(WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE), WAIT_OBJECT_0);
  for (HANDLE thread : threads) {
    DWORD exitCode = 1;
    EXPECT_TRUE(GetExitCodeThread(thread, &exitCode) && exitCode == 0);
    CloseHandle(thread);
  }
  EXPECT_EQ(wrong.load(), 0);

  SetEvent(stopEarly);
  EXPECT_EQ(WaitForSingleObject(endsWhileLoaded, INFINITE), WAIT_OBJECT_0);
  int32_t size = 0;
  uint8_t* const packet = encode2(pixels.data(), 10, 20, 4, 2, colors, 3723004, 3725500, &size);
  ASSERT_EQ(size, 56) << "after a thread the DLL never saw start has ended";
  EXPECT_EQ(ToHex(packet, 56), kPacket);
  release(packet);
  library.Unload();
  SetEvent(stopLate);
  EXPECT_EQ(WaitForSingleObject(outlivesTheDll, INFINITE), WAIT_OBJECT_0);
  for (HANDLE handle : {endsWhileLoaded, outlivesTheDll, stopEarly, stopLate}) CloseHandle(handle);
}

// Each round loads the DLL, makes packets, releases one and leaves the other to the unload,
// which must take the DLL's private heap, and with it the held packet, out of the process.
TEST(DllHost, UnloadsAndReloadsManyTimesAndTakesItsHeapAlong) {
  constexpr int kRounds = 200;
  constexpr int32_t kWidth = 1000, kHeight = 130;  // 65 kB of packet held at each unload
  const std::vector<uint8_t> pixels(kWidth * kHeight / 2, 0x12);
  const uint8_t colors[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::size_t heapsBefore = ProcessHeaps().size();
  for (int round = 0; round < kRounds; ++round) {
    Library library;
    ASSERT_TRUE(library.Loaded()) << "round " << round << ": " << GetLastError();
    const auto encode = library.Find<EncodeFn>("xsub_encode");
    const auto encode2 = library.Find<Encode2Fn>("xsub_encode2");
    const auto release = library.Find<FreeFn>("freemem");
    ASSERT_TRUE(encode && encode2 && release);

    int32_t size = 0;
    uint8_t* const small = encode(pixels.data(), 0, 0, 4, 2, 9, 9, 9, 0, 1, &size);
    ASSERT_EQ(size, 57);  // two lines of 1 2 1 2
    release(small);
    uint8_t* const held = encode2(pixels.data(), 0, 0, kWidth, kHeight, colors, 0, 1, &size);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(size, 53 + kWidth * kHeight / 2);
    ASSERT_EQ(ProcessHeaps().size(), heapsBefore + 1) << "round " << round;

    library.Unload();
    ASSERT_EQ(GetModuleHandleA(kLibraryPath), nullptr) << "round " << round << ": still loaded";
    ASSERT_EQ(ProcessHeaps().size(), heapsBefore) << "round " << round << ": heap left behind";
    MEMORY_BASIC_INFORMATION region;
    ASSERT_NE(VirtualQuery(held, &region, sizeof region), 0u);
    ASSERT_NE(region.State, static_cast<DWORD>(MEM_COMMIT)) << "round " << round;
  }
}

// The host program beside this one, by its file name.
std::string ProgramBesideThisOne(const char* fileName) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  folder.erase(folder.find_last_of("\\/") + 1);
  return folder + fileName;
}

// Ending the process while threads encode: the system ends them first, perhaps one holding the
// heap's lock, and then runs the library's unload release, which must not wait for that lock.
// A hang shows as a run that has not ended after a minute; each run takes a fraction of a second.
TEST(DllHost, ProcessEndsWhileOtherThreadsAreInsideTheLibrary) {
  constexpr int kRuns = 20;
  std::string commandLine = ProgramBesideThisOne("exit_while_encoding_host.exe");
  for (int run = 0; run < kRuns; ++run) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process))
        << commandLine << ": " << GetLastError();
    CloseHandle(process.hThread);
    const DWORD waited = WaitForSingleObject(process.hProcess, 60 * 1000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "run " << run << " hung at exit";
    ASSERT_EQ(exitCode, 7u) << "run " << run;
  }
}

}  // namespace
}  // namespace xsub::test
