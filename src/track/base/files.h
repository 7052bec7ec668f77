// Whole files in and out.
#ifndef XSUB_TRACK_BASE_FILES_H_
#define XSUB_TRACK_BASE_FILES_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/whole_file.h"
#include "xsub/track.hpp"

namespace xsub::track {

// How much one input of each kind may hold. Inputs come from strangers: a device or a file that
// never ends must cost no more than an honest input of its kind could.
inline constexpr uint64_t kMaxScriptBytes = uint64_t{64} << 20;
inline constexpr uint64_t kMaxIndexBytes = uint64_t{64} << 20;  // a BDN XML index
inline constexpr uint64_t kMaxPngBytes = uint64_t{64} << 20;
inline constexpr uint64_t kMaxPacketBytes = uint64_t{64} << 20;
inline constexpr uint64_t kMaxFontBytes = uint64_t{256} << 20;
// Events a SubRip or ASS script may hold: a film has a few thousand, a typeset episode tens of
// thousands. Planning costs up to about 600 bytes an event, so 64 MB of tiny events would cost
// gigabytes; these cost at most about 200 MB.
inline constexpr std::size_t kMaxScriptEvents = std::size_t{1} << 18;
// A film's PGS track is tens of megabytes, a 4K one with many fades a few hundred; a VobSub
// .sub holds every language of a film; its .idx is text of a line a picture.
inline constexpr uint64_t kMaxPgsBytes = uint64_t{1} << 30;
inline constexpr uint64_t kMaxVobSubBytes = uint64_t{1} << 30;
inline constexpr uint64_t kMaxVobSubIndexBytes = uint64_t{64} << 20;

// Reads a regular file of at most maxBytes; anything else (a directory, a FIFO, a device) is
// refused without reading from it or waiting on it. Throws TrackError naming the file.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& file, uint64_t maxBytes);
// The same for a file that another one names: the fault is told at place (the line that names
// it) with the name written there, "cannot open 0003.png: No such file or directory".
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& file, const Place& place,
                                   const std::string& shownName, uint64_t maxBytes);

// A regular file of at most maxBytes read a piece at a time, for a reader that keeps little of
// what it reads: refused as ReadFileBytes refuses it, before anything is read. Throws
// TrackError naming the file.
class FileInPieces {
 public:
  FileInPieces(const std::filesystem::path& file, uint64_t maxBytes);

  // The size it had when opened.
  uint64_t size() const { return size_; }
  // Up to count bytes from where the last read ended; fewer only at the end, and nothing past
  // the size it had when opened, whatever it becomes.
  std::size_t Read(uint8_t* out, std::size_t count);

 private:
  common::Descriptor descriptor_;
  std::string name_;
  uint64_t size_ = 0;
  uint64_t done_ = 0;
};

// Reads the file that name (relative, as a track directory or an index writes it) names inside
// directory, and nothing outside it: an absolute name, one that climbs out through "..", or one
// that passes through a symbolic link on the way is refused, as is anything but a regular file.
// Faults are told at place with name as written.
std::vector<uint8_t> ReadFileInDirectory(const std::filesystem::path& directory,
                                         const std::string& name, const Place& place,
                                         uint64_t maxBytes);

// Why name cannot name a file inside a directory ("it leaves the folder"), or empty when it can.
// Only the spelling is judged here; ReadFileInDirectory also judges what is on disk.
std::string ConfinedNameFault(const std::string& name);
// Writes bytes to a new file (a symbolic link there is not followed). Throws TrackError naming
// shownName (file when empty) with the reason, a full disk among them.
void WriteFileBytes(const std::filesystem::path& file, std::span<const uint8_t> bytes,
                    const std::string& shownName = "");
// The same for a new file (one already there is refused) called name in the directory that the
// descriptor folder holds open: no path is walked again for each file of a directory.
void WriteNewFileIn(int folder, const std::string& name, std::span<const uint8_t> bytes,
                    const std::string& shownName);
// The same as WriteFileBytes for a file too large to hold at once: next fills piece with what comes
// next and returns false once there is no more.
void WriteFilePieces(const std::filesystem::path& file,
                     const std::function<bool(std::string& piece)>& next,
                     const std::string& shownName = "");

}  // namespace xsub::track

#endif  // XSUB_TRACK_BASE_FILES_H_
