#include "cli/usage.h"

#include <png.h>

#include <vector>

#include "cli/input_names.h"
#include "cli/packet_commands.h"
#include "cli/track_commands.h"
#include "xsub_packet.h"

namespace xsub::tool {
namespace {

constexpr OptionInfo kEncodeOptions[] = {
    {"-o", "--output", "FILE|DIR/",
     "the packet to write; DIR/ (with the slash) writes IMAGE.xsub there; - writes standard "
     "output, unless it is a terminal"},
    {nullptr, "--start", "TIME", "when the subtitle appears"},
    {nullptr, "--end", "TIME", "when it goes, after --start"},
    {nullptr, "--duration", "TIME", "how long it shows, in place of --end"},
    {nullptr, "--at", "X,Y",
     "the screen position of the picture's top-left corner, each -32768 to 65535 (default 0,0)"},
    {nullptr, "--frame", "WxH",
     "place the picture in a frame of this size (such as 1920x1080) by --align and --margin, "
     "instead of --at"},
    {nullptr, "--align", "WHERE",
     "where in the frame: bottom-centre (the default), bottom-left, bottom-right, centre-left, "
     "centre, centre-right, top-left, top-centre or top-right; also top, bottom, left, right, "
     "middle, center, or a keypad digit 1 to 9 as subtitle scripts number them"},
    {nullptr, "--margin", "N|X,Y",
     "pixels kept clear between the picture and the frame's edges on the sides it is aligned "
     "to (default 0)"},
    {nullptr, "--crop", nullptr,
     "cut off the transparent rows and columns around the picture and move its position by "
     "what was cut, so that it stays where it was on screen; with --frame, the cut picture is "
     "what gets aligned"},
    {nullptr, "--transparent", "COLOR|auto",
     "a colour (RRGGBB) to treat as index 0; auto = the colour of the four corners"},
    {nullptr, "--colors", "RRGGBB,RRGGBB,RRGGBB",
     "palette entries 1 to 3 instead of the image's; an image that maps exactly gives each of "
     "its colours the entry of its own colour, or the nearest; a reduced image is reduced to "
     "these three fixed colours"},
    {nullptr, "--quantize", nullptr,
     "reduce the colours even of an image that would map exactly (at most 3 opaque colours, no "
     "partly transparent pixels), which otherwise keeps its colours and indices"},
    {nullptr, "--dither", nullptr,
     "in a reduction, dither between the two nearest choices of each pixel: smoother gradients "
     "and larger packets; an image that maps exactly has nothing to dither, and says so in a "
     "note"},
    {"-h", "--help", nullptr, "print the command's help and stop"},
};

constexpr OptionInfo kDecodeOptions[] = {
    {"-o", "--output", "FILE|DIR/",
     "the PNG to write; DIR/ (with the slash) writes IN.png there for each input, as several "
     "inputs need; - writes standard output, unless it is a terminal"},
    {nullptr, "--show", "DIGITS",
     "the palette indices to draw, such as 0123 or 13; a hidden index draws as 0, and a shown 0 "
     "as the lowest hidden index (a background box)"},
    {nullptr, "--frame", "WxH",
     "draw the packet at its place in a frame of this size; positions of 32768 and more are "
     "taken as negative"},
    {nullptr, "--backdrop", "checker|grey|RRGGBB|none",
     "paint index 0 as a checkerboard, mid grey or the colour given, in an opaque PNG, to see "
     "what --show does (checker is the default when --show hides an index); none writes a "
     "paletted PNG with index 0 transparent (the default otherwise)"},
    {"-h", "--help", nullptr, "print the command's help and stop"},
};

constexpr OptionInfo kInfoOptions[] = {
    {nullptr, "--json", nullptr,
     "a JSON object for each packet (an array of them for several inputs); one that cannot be "
     "read gets an \"error\" member; for a track directory, one object that sums it up"},
    {"-h", "--help", nullptr, "print the command's help and stop"},
};

constexpr OptionInfo kConvertOptions[] = {
    {"-o", "--output", "DIR",
     "the track directory to write: a packet file for each picture and track.json listing them; "
     "it must not exist or be empty, and is written whole or not at all"},
    {nullptr, "--frame", "WxH",
     "the frame to make the track for, such as 1280x720: a script is drawn at it (one is "
     "needed, here or as --source-frame); the pictures of BDN XML or a disc's track ({pgs}, "
     "{vobsub}) whose frame differs are resized to it with their positions, each axis by its "
     "own factor (so 1920x1080 to 720x576 stretches as the video does); without it the input's "
     "own frame is kept"},
    {nullptr, "--source-frame", "WxH",
     "the frame the input's pictures are really placed in, over the one it names (HD VobSub "
     "pictures whose {vobsub} says 720x576) or where it names none; a script is drawn at it and "
     "resized to --frame"},
    {nullptr, "--video-crop", "WxH+X+Y",
     "the area of the source frame that a cropped video keeps, as its encoder's crop gives it "
     "(such as 1920x800+0+140): it becomes the frame (resized to --frame where given), and a "
     "picture reaching outside it is moved inside, 2 % of its height clear of the edge, each "
     "part apart on the screen (a sign at the top, a caption at the bottom) on its own; a note "
     "says how many moved, and one what was cut of a part larger than the area. Not encode "
     "--crop, which cuts a picture's transparent border"},
    {nullptr, "--shift", "[+|-]TIME",
     "move every time later (or earlier, with -) by TIME, such as -0.5 or +0:00:01.500, up to "
     "99:59:59.999 either way, after --fps-from/--fps-to; a picture moved before 0 is cut to "
     "start at 0, or left out when it ends there, with a note"},
    {nullptr, "--fps-from", "RATE",
     "with --fps-to, multiply every time by --fps-from / --fps-to, rounded once to the "
     "millisecond: 23.976 to 25 for a PAL speed-up, 25 to 23.976 back; 23.976, 29.97 and "
     "59.94 are the exact 24000/1001, 30000/1001 and 60000/1001, and fractions such as "
     "24000/1001 are read too"},
    {nullptr, "--fps-to", "RATE", "the frame rate the times are changed to (see --fps-from)"},
    {nullptr, "--format", "srt|ass|ssa",
     "read the input as SubRip or as an ASS/SSA script whatever its name says; needed for - "
     "(standard input)"},
    {nullptr, "--track", "N",
     "the VobSub track to read, by its index (0 to 31) in the {vobsub} (default: its langidx)"},
    {nullptr, "--language", "CODE", "the VobSub track to read, by its language code (such as fr)"},
    {nullptr, "--forced-only", nullptr,
     "of a disc's track ({pgs}, {vobsub}), only the pictures the stream marks as forced"},
    {nullptr, "--fps", "RATE",
     "for a script, the rate at which a picture that moves or fades is split (default 25)"},
    {nullptr, "--font", "FILE",
     "a font file (TrueType, OpenType) to draw with beside the system's; one that cannot be "
     "read as a font is an error"},
    {nullptr, "--font-name", "NAME",
     "the font family of SubRip text (default DejaVu Sans); a warning names the family drawn "
     "with instead when no font has it"},
    {nullptr, "--font-size", "PX",
     "the size of SubRip text (default 56); this and the other sizes are pixels of a 1080-line "
     "frame, scaled to --frame"},
    {nullptr, "--bold", nullptr, "draw SubRip text bold"},
    {nullptr, "--outline", "PX", "the outline around SubRip text (default 3)"},
    {nullptr, "--shadow", "PX", "the shadow's offset under SubRip text (default 0, none)"},
    {nullptr, "--text-color", "RRGGBB[AA]",
     "the colour of SubRip text (default FFFFFF); AA is its opacity, 00 to FF"},
    {nullptr, "--outline-color", "RRGGBB[AA]", "the outline's colour (default 000000)"},
    {nullptr, "--shadow-color", "RRGGBB[AA]", "the shadow's colour (default 00000080)"},
    {nullptr, "--margin", "PX",
     "the space kept clear between SubRip text and the frame's edges (default 96 at the sides, "
     "54 below)"},
    {nullptr, "--shared-palette", nullptr,
     "reduce every picture to the same three colours, the best for the whole track, instead of "
     "the best for each picture; holds the whole track in memory"},
    {nullptr, "--jobs", "N",
     "render and encode on N threads (default: one for each processor the process may run "
     "on, no more than there are pictures to make and than the memory budget of 40 MB a job "
     "holds pictures of the frame); the track is the same for any N"},
    {nullptr, "--strict", nullptr,
     "refuse SubRip markup that is not drawn (a tag such as <span>, an override tag such as "
     "{\\fs20}) instead of leaving it out with a warning"},
    {nullptr, "--keep-going", nullptr,
     "leave out an event that cannot become a packet, or a damaged picture of a {pgs} or "
     "{vobsub-data}, "
     "or draw an event with an override tag libass does not know without the tag, say why, and "
     "write the rest (the exit status is still 1); without it, such an event stops the run and "
     "nothing is written"},
    {"-q", "--quiet", nullptr,
     "no progress bar (there is none either unless stderr is a terminal)"},
    {"-h", "--help", nullptr, "print the command's help and stop"},
};

constexpr OptionInfo kExportOptions[] = {
    {"-o", "--output", "DIR",
     "the directory to write the BDN XML index and its PNG images into; it must not exist or be "
     "empty"},
    {nullptr, "--fps", "RATE",
     "the index's frame rate: 23.976, 24, 25, 29.97, 30, 50, 59.94 or 60 (default: the usual one "
     "of the frame, 29.97 for 480 lines, 25 for 576, 23.976 for 720, 1080 and 2160)"},
    {nullptr, "--drop-frame", nullptr, "drop-frame timecodes, at 29.97 and 59.94 only"},
    {nullptr, "--title", "NAME",
     "the index's title and the name of its file, NAME.xml (default track)"},
    {nullptr, "--language", "CODE",
     "the index's language code, written as ISO 639-2 spells it, fra for fr (default: the "
     "track's, from the VobSub index or BDN XML it was converted from, or und)"},
    {"-q", "--quiet", nullptr,
     "no progress bar (there is none either unless stderr is a terminal)"},
    {"-h", "--help", nullptr, "print the command's help and stop"},
};

constexpr CommandInfo kCommands[] = {
    {"encode", "IMAGE.png -o OUT.xsub --start TIME --end TIME [OPTIONS]",
     "code a PNG image into a packet",
     "Codes a PNG image into one packet. Transparent pixels become palette index 0. An image of "
     "at most three opaque colours and no partly transparent pixels maps exactly: its colours "
     "take indices 1 to 3, in palette order (paletted) or in the order they first appear, and a "
     "palette of at most four entries, entry 0 transparent, keeps its indices. Any other image "
     "(or any with --quantize) is reduced to index 0 and three colours, chosen by how the "
     "picture looks composited over black, white, mid grey and a colour gradient, so that soft "
     "edges, shadows and half-transparent boxes keep their look; a note then says what was "
     "reduced and the composite PSNR of the result (higher is closer; 'no loss' when the look "
     "is the same). --transparent COLOR makes that colour index 0 first; an image without alpha "
     "otherwise shows its background as an opaque box. An odd height gets a transparent line "
     "added, with a note, since a packet drops an odd last line.\n"
     "A TIME is H:MM:SS.mmm (such as 0:01:02.003), HH:MM:SS,mmm as in SubRip files, H:MM:SS.cc "
     "as in subtitle scripts, or seconds such as 62.5; hours run to 99. The end must come after "
     "the start. A TIME takes no sign; only xsub convert --shift takes one, + or -, before it.",
     kEncodeOptions, RunEncodeCommand, "png"},
    {"decode", "IN.xsub... -o OUT.png|DIR/ [OPTIONS]", "draw packets into PNG images",
     "Draws each packet into a bitmap of its own size (or of --frame) and writes a paletted PNG "
     "in the packet's colours, index 0 transparent. A malformed packet whose picture is affected "
     "is refused; xsub info lists what is wrong with it.",
     kDecodeOptions, RunDecodeCommand, "xsub"},
    {"info", "IN.xsub...|TRACKDIR|INPUT [--json]", "report on packets or on a track",
     "Prints every header field of each packet, its times as text and in milliseconds, the "
     "sizes and lines of its two fields, and every problem of a malformed packet; exits with "
     "status 1 when any packet has one.\n"
     "Given a track directory, sums it up instead: its frame, its packets, their bytes and how "
     "many are forced, its language, when it is shown, its largest packet, and its problems "
     "(packets that disagree with the manifest "
     "or are malformed, reach outside the frame or overlap in time), with status 1 when it has "
     "any.\n"
     "Given an input that xsub convert reads (a script, {scripts}; BDN XML, {bdn}; a PGS "
     "stream, {pgs}; a VobSub index, {vobsub}), tells what xsub convert would read from it: the "
     "frame, each track with its language, its pictures, forced pictures and time span (a "
     "script's intervals), and the damage a conversion would stop at, with status 1 when it "
     "has any.",
     kInfoOptions, RunInfoCommand, "xsub {inputs}"},
    {"convert", "INPUT -o TRACKDIR [--frame WxH] [OPTIONS]",
     "turn a script, BDN XML or a disc's track into a track of packets",
     "Reads a SubRip ({subrip}) or ASS/SSA ({ass}) script, draws each moment of it into a "
     "picture, or reads the pictures of a BDN XML index ({bdn}) and its PNG images, of a Blu-ray "
     "PGS stream ({pgs}) or of a DVD VobSub track (the {vobsub}, with the {vobsub-data} of its "
     "name beside it), reduces each picture to a transparent index and three colours, and writes "
     "the "
     "packets into a track directory that xsub export and xsub info read. SubRip text is drawn "
     "as players draw it: <i> <b> <u> <s> <font color> and <br>, character references such as "
     "&amp;, and the position codes such as {\\an8}; other tags are left out, with one warning a "
     "tag name. A VobSub picture of transparent and opaque inks in at most three colours keeps "
     "its pixels and colours exactly. A disc's picture that nothing ends is shown until the "
     "next starts, at most 10 seconds. A script needs --frame or --source-frame.\n"
     "A track is fitted to the video it plays with for every input: --frame resizes the "
     "pictures of an image track made for another frame, larger or smaller, past sixteen "
     "times either way in steps of sixteen at most (through a Lanczos filter on "
     "premultiplied alpha, then reduced anew, so that a VobSub picture stays exact only when it "
     "is not resized), --video-crop keeps them inside a cropped video, --shift and "
     "--fps-from/--fps-to move and retime every time.\n"
     "An event that cannot become a packet (a time of 100 hours or more, an end before its "
     "start, a picture too large for a packet) is told with its file, line and event number, "
     "and a damaged picture of a disc's track with its file, byte offset and time; it stops "
     "the run, and nothing is written, unless --keep-going is given. On a terminal, a "
     "progress bar shows how far it is.",
     kConvertOptions, RunConvertCommand, "{inputs}"},
    {"export", "TRACKDIR -o DIR [OPTIONS]", "write a track as BDN XML and PNG images",
     "Draws every packet of a track directory into a PNG image (index 0 transparent) and writes "
     "them with a BDN XML index, TITLE.xml, that shows each at its place and time, marked "
     "Forced where the disc or index the track came from marked it, in the track's language "
     "(und where it names none). On a terminal, a progress bar shows how far it is.",
     kExportOptions, RunExportCommand, ""},
};

const char kTagline[] = "XSUB subtitle packets from PNG images, and back";
const char kCommonText[] =
    "An input of - reads standard input. Every bad input gives one line on standard error; with "
    "several inputs, the others are still done.";
const char kExitText[] = "0 when all went well, 1 for bad input, 2 for a wrong command line.";

constexpr std::size_t kColumns = 80;
constexpr std::size_t kOptionColumn = 24;

std::vector<std::string> Paragraphs(std::string_view text) {
  std::vector<std::string> paragraphs;
  while (true) {
    const std::size_t end = text.find('\n');
    paragraphs.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return paragraphs;
    text.remove_prefix(end + 1);
  }
}

// Words filled into lines of at most kColumns, the first starting at column `column` of a line
// already begun, the others indented by indent.
std::string Fill(std::string_view unnamed, std::size_t column, std::size_t indent) {
  const std::string named = WithInputEndings(unnamed);
  std::string_view text = named;
  std::string out;
  std::size_t at = column;
  bool lineEmpty = true;
  while (!text.empty()) {
    const std::size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (word.empty()) continue;
    if (!lineEmpty && at + 1 + word.size() > kColumns) {
      out += '\n';
      out.append(indent, ' ');
      at = indent;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      out += ' ';
      ++at;
    }
    out += word;
    at += word.size();
    lineEmpty = false;
  }
  return out + '\n';
}

std::string OptionNames(const OptionInfo& option) {
  std::string names = option.shortName != nullptr ? std::string(option.shortName) + ", " : "";
  names += option.longName;
  if (option.value != nullptr) names += std::string(" ") + option.value;
  return names;
}

std::string UsageLines() {
  std::string out;
  bool first = true;
  for (const CommandInfo& command : kCommands) {
    const std::string start = std::string(first ? "usage: " : "       ") + "xsub " + command.name;
    out += start + ' ' + Fill(command.synopsis, start.size() + 1, start.size() + 1);
    first = false;
  }
  return out;
}

// roff treats a backslash as an escape, a leading dot or quote as a request, and - as a hyphen
// that may break a line; options want the minus sign.
std::string Roff(std::string_view unnamed) {
  std::string out;
  for (const char c : WithInputEndings(unnamed)) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

}  // namespace

std::span<const CommandInfo> Commands() { return kCommands; }

std::string CommandNames() {
  std::string names;
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    names += i == 0 ? "" : i + 1 == std::size(kCommands) ? " or " : ", ";
    names += kCommands[i].name;
  }
  return names;
}

const CommandInfo* FindCommand(std::string_view name) {
  for (const CommandInfo& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

const OptionInfo* FindOption(const CommandInfo& command, std::string_view spelling) {
  for (const OptionInfo& option : command.options) {
    if (spelling == option.longName ||
        (option.shortName != nullptr && spelling == option.shortName)) {
      return &option;
    }
  }
  return nullptr;
}

std::string GeneralHelp() {
  std::string out = UsageLines() + "\n" + kTagline + ".\n\ncommands:\n";
  for (const CommandInfo& command : kCommands) {
    std::string line = std::string("  ") + command.name;
    line.resize(10, ' ');
    out += line + WithInputEndings(command.summary) + "\n";
  }
  out +=
      "\n  xsub COMMAND --help   that command's options\n"
      "  xsub --version        the versions of the tool and of its libraries\n\n";
  out += Fill(kCommonText, 0, 0);
  out += Fill(std::string("Exit status: ") + kExitText, 0, 0);
  return out;
}

std::string CommandHelp(const CommandInfo& command) {
  const std::string start = std::string("usage: xsub ") + command.name;
  std::string out = start + ' ' + Fill(command.synopsis, start.size() + 1, start.size() + 1);
  for (const std::string& paragraph : Paragraphs(command.description)) {
    out += '\n' + Fill(paragraph, 0, 0);
  }
  out += "\noptions:\n";
  for (const OptionInfo& option : command.options) {
    std::string names = "  " + OptionNames(option);
    if (names.size() + 2 > kOptionColumn) {
      out += names + '\n';
      names.clear();
    }
    names.resize(kOptionColumn, ' ');
    out += names + Fill(option.help, kOptionColumn, kOptionColumn);
  }
  out += '\n' + Fill(kCommonText, 0, 0);
  return out;
}

std::string VersionText() {
  // The library has no call that reports its version, so this is the version of its headers.
  const std::string library = std::to_string(XSUB_VERSION_MAJOR) + "." +
                              std::to_string(XSUB_VERSION_MINOR) + "." +
                              std::to_string(XSUB_VERSION_PATCH);
  return std::string("xsub ") + XSUB_TOOL_VERSION + "\nlibxsub " + library +
         " (built together with the tool)\nlibpng " + png_get_libpng_ver(nullptr) +
         " (built with " PNG_LIBPNG_VER_STRING ")\n";
}

std::string ManPage() {
  std::string out = std::string(".TH XSUB 1 \"\" \"xsub ") + XSUB_TOOL_VERSION +
                    "\" \"User Commands\"\n.SH NAME\nxsub \\- " + Roff(kTagline) +
                    "\n.SH SYNOPSIS\n";
  for (const CommandInfo& command : kCommands) {
    out += std::string(".B xsub ") + command.name + "\n" + Roff(command.synopsis) + "\n.br\n";
  }
  out += ".B xsub\n[\\fICOMMAND\\fR] \\-\\-help | \\-\\-version\n.SH DESCRIPTION\n" +
         Roff(kCommonText) + "\n";
  for (const CommandInfo& command : kCommands) {
    out += std::string(".SS \"xsub ") + command.name + "\"\n";
    for (const std::string& paragraph : Paragraphs(command.description)) {
      out += ".PP\n" + Roff(paragraph) + "\n";
    }
    for (const OptionInfo& option : command.options) {
      out += ".TP\n.B " + Roff(OptionNames(option)) + "\n" + Roff(option.help) + "\n";
    }
  }
  out += ".SH EXIT STATUS\n" + Roff(kExitText) + "\n";
  out += WithInputEndings(
      ".SH EXAMPLES\n.nf\n"
      "xsub encode line.png \\-o line.xsub \\-\\-start 0:01:02.003 \\-\\-end 0:01:05.500\n"
      "xsub encode frame.png \\-o line.xsub \\-\\-start 00:01:02,003 \\-\\-duration 3.5 "
      "\\-\\-crop\n"
      "xsub encode line.png \\-o line.xsub \\-\\-start 62.003 \\-\\-end 65.5 "
      "\\-\\-frame 1920x1080 \\-\\-margin 40\n"
      "xsub info *.xsub \\-\\-json\n"
      "xsub convert film{subrip} \\-o track \\-\\-frame 1920x1080 \\-\\-jobs 4\n"
      "xsub convert film{pgs} \\-o track \\-\\-jobs 8\n"
      "xsub info film{vobsub}\n"
      "xsub convert film{vobsub} \\-o track \\-\\-language fr \\-\\-forced\\-only\n"
      "xsub export track \\-o bdn\n"
      "xsub info track\n"
      "xsub decode *.xsub \\-o previews/ \\-\\-frame 1920x1080 \\-\\-backdrop checker\n"
      ".fi\n");
  return out;
}

}  // namespace xsub::tool
