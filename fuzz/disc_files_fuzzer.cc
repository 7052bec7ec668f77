// The disc readers' files, laid out as a stranger may lay them: a .sup, or an .idx and the .sub
// beside it, each a regular file, a symbolic link (to a file outside, to a device, to a FIFO),
// a folder, a FIFO, missing, or a sparse file past its kind's size cap; names in either case.
// Input: byte 0 chooses the kind and the names, byte 1 what stands in the stream's place, byte
// 2 what stands in the index's; the rest is the stream (for VobSub, a 16-bit length and the
// .idx text, then the .sub). Whatever the layout: nothing is written, nothing waits on a FIFO
// or reads a file past its cap, only regular files are read (a .sub through no link), and a
// track read from files is the one its bytes give in memory.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "track/base/files.h"
#include "track/disc/disc_track.h"
#include "track/pgs/pgs_track.h"
#include "track/vobsub/vobsub_index.h"
#include "track/vobsub/vobsub_track.h"
#include "work_directory.h"
#include "xsub/track.hpp"

namespace xsub::fuzz {
namespace {

namespace fs = std::filesystem;

enum class Stands { kFile, kLinkOutside, kLinkInside, kFolder, kFifo, kMissing, kPastCap, kDevice };
constexpr int kStandsCount = 8;

// A file's place: what the readers take (a regular file, or for a name the user gives, a link
// to one), and everything else.
bool Readable(Stands stands, bool userNamed) {
  return stands == Stands::kFile ||
         (userNamed && (stands == Stands::kLinkOutside || stands == Stands::kLinkInside));
}

class FilesWork {
 public:
  FilesWork() : work_("xsub-disc-files-fuzz") {
    fs::create_directory(root() / "in");
    fs::create_directory(root() / "outside");
    mkfifo((root() / "outside" / "fifo").c_str(), 0600);
  }
  const fs::path& root() const { return work_.root(); }
  fs::path in() const { return root() / "in"; }

  // Puts what stands at name, the file's bytes being data.
  void Place(const std::string& name, Stands stands, std::string_view data, uint64_t cap) const {
    const fs::path path = in() / name;
    const fs::path outside = root() / "outside" / ("for-" + name);
    const auto write = [&](const fs::path& to) {
      WriteFile(to, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    };
    std::error_code ignored;
    switch (stands) {
      case Stands::kFile:
        write(path);
        break;
      case Stands::kLinkOutside:
        write(outside);
        fs::create_symlink(outside, path, ignored);
        break;
      case Stands::kLinkInside:
        write(in() / ("data-" + name));
        fs::create_symlink("data-" + name, path, ignored);
        break;
      case Stands::kFolder:
        fs::create_directory(path, ignored);
        break;
      case Stands::kFifo:
        mkfifo(path.c_str(), 0600);
        break;
      case Stands::kMissing:
        break;
      case Stands::kPastCap:
        write(path);
        fs::resize_file(path, cap + 1, ignored);  // sparse: no disk, and must not be read
        break;
      case Stands::kDevice:
        fs::create_symlink(kind_ % 2 == 0 ? "/dev/zero" : (root() / "outside" / "fifo").string(),
                           path, ignored);
        break;
    }
  }
  void Reset(int kind) {
    kind_ = kind;
    for (const auto& entry : fs::directory_iterator(in())) fs::remove_all(entry.path());
    for (const auto& entry : fs::directory_iterator(root() / "outside")) {
      if (entry.path().filename() != "fifo") fs::remove_all(entry.path());
    }
  }
  // Once the files are placed: what the read must leave as it is.
  void Seal() { before_ = Listing(root()); }
  void CheckUntouched() const {
    XSUB_FUZZ_CHECK(Listing(root()) == before_, "reading the track changed a file");
  }

 private:
  WorkDirectory work_;
  int kind_ = 0;
  std::map<std::string, uintmax_t> before_;
};

// What a summary says, without the names of the files, which differ between the two reads.
struct Outline {
  bool read = false;
  std::vector<track::DiscStreamSummary> streams;
  std::size_t problems = 0;
  bool operator==(const Outline& other) const {
    if (read != other.read || streams.size() != other.streams.size() ||
        problems != other.problems) {
      return false;
    }
    for (std::size_t i = 0; i < streams.size(); ++i) {
      const track::DiscStreamSummary &a = streams[i], &b = other.streams[i];
      if (a.index != b.index || a.language != b.language || a.pictures != b.pictures ||
          a.forced != b.forced || a.startMs != b.startMs || a.endMs != b.endMs) {
        return false;
      }
    }
    return true;
  }
};

void AddStream(Outline& outline, const track::DiscTrack& disc, int32_t index,
               const std::string& language) {
  track::DiscStreamSummary stream{index, language, 0, 0, 0, 0};
  for (const track::PlannedPicture& picture : disc.pictures) {
    if (stream.pictures++ == 0) stream.startMs = picture.startMs;
    stream.endMs = picture.endMs;
    stream.forced += picture.forced ? 1 : 0;
  }
  outline.streams.push_back(stream);
}

// The summary of the same bytes read in memory, as the readers read a file's.
Outline InMemory(bool vobSub, std::string_view idx, std::string_view stream) {
  Outline outline;
  track::Report report;
  report.keepGoing = true;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(stream.data()),
                                       stream.size());
  try {
    if (!vobSub) {
      // A .sup file of no bytes is refused, though no bytes are an empty stream.
      if (bytes.empty()) return {};
      AddStream(outline, track::ReadPgsStream(bytes, "in.sup", {}, {}, report), 0, "");
    } else {
      const track::VobSubIndex index = track::ParseVobSubIndex(idx, "in.idx", report);
      for (const track::VobSubLanguage& language : index.languages) {
        AddStream(
            outline,
            track::ReadVobSubLanguage(index, language, bytes, "in.idx", "in.sub", {}, {}, report),
            language.index, language.code);
      }
    }
  } catch (const track::TrackError&) {
    return {};
  }
  outline.read = true;
  outline.problems = report.problems.size();
  return outline;
}

Outline FromFiles(const fs::path& file) {
  try {
    const track::DiscSummary summary = track::SummariseDiscTrack(file, {}, false);
    return {true, summary.streams, summary.problems.size()};
  } catch (const track::TrackError&) {
    return {};
  }
}

}  // namespace
}  // namespace xsub::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace xsub;
  using fuzz::Stands;
  static fuzz::FilesWork work;
  if (size < 3) return 0;
  const int kind = data[0] % 4;  // .sup; .idx and .sub; .IDX and .SUB; .Idx and .sub
  const Stands streamStands = static_cast<Stands>(data[1] % fuzz::kStandsCount);
  const Stands idxStands = static_cast<Stands>(data[2] % fuzz::kStandsCount);
  const fuzz::ExactBlock rest(data + 3, size - 3);
  const std::string_view bytes(reinterpret_cast<const char*>(rest.data()), rest.size());
  const bool vobSub = kind != 0;
  std::string_view idx, stream = bytes;
  if (vobSub) {
    const std::size_t length =
        bytes.size() < 2
            ? 0
            : std::min<std::size_t>((std::size_t{static_cast<uint8_t>(bytes[0])} << 8) |
                                        static_cast<uint8_t>(bytes[1]),
                                    bytes.size() - 2);
    idx = bytes.substr(std::min<std::size_t>(2, bytes.size()), length);
    stream = bytes.substr(std::min(bytes.size(), 2 + length));
  }
  work.Reset(data[1] / fuzz::kStandsCount);
  const char* idxName = kind == 2 ? "in.IDX" : kind == 3 ? "in.Idx" : "in.idx";
  // The .sub of an .idx is the one of its name in the case of the ending's first letter.
  const bool upperSub = (data[0] / 4) % 2 == 1;
  const char* subName = upperSub ? "in.SUB" : "in.sub";
  bool readable;
  if (!vobSub) {
    work.Place("in.sup", streamStands, stream, track::kMaxPgsBytes);
    readable = fuzz::Readable(streamStands, true);
  } else {
    work.Place(idxName, idxStands, idx, track::kMaxVobSubIndexBytes);
    work.Place(subName, streamStands, stream, track::kMaxVobSubBytes);
    readable = fuzz::Readable(idxStands, true) && fuzz::Readable(streamStands, false) &&
               upperSub == (kind == 2 || kind == 3);
  }
  work.Seal();
  const fuzz::Outline files = fuzz::FromFiles(work.in() / (vobSub ? idxName : "in.sup"));
  work.CheckUntouched();
  if (!readable) {
    XSUB_FUZZ_CHECK(!files.read, "a track was read where no regular file of it stands");
    return 0;
  }
  XSUB_FUZZ_CHECK(files == fuzz::InMemory(vobSub, idx, stream),
                  "the track read from files is not the one of its bytes");
  return 0;
}
