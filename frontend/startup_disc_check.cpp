/*
 * Decides whether a disc can start by checking the disc first and its boot file's header second,
 * and tells the user when either fails. An empty problem text means success.
 */
#include "frontend/startup_disc_check.h"

#include <algorithm>

#include "config/ps1_exe_parser.h"
#include "frontend/launch_media.h"
#include "media/disc_boot_check.h"

namespace {

// Why the kernel would refuse to load the boot file's header; empty when it loads.
std::string exe_problem(const MorvathenV4::DiscBootCheck &c) {
  Morvathen::PS1ExeHeader header;
  // The smaller of both sizes bounds the copy, so a short boot header is not read past its end.
  std::copy_n(c.boot_header.begin(), std::min(c.boot_header.size(), header.bytes.size()), header.bytes.begin());
  std::string why;
  if (!Morvathen::PS1ExeParser::validate_header(header, why))
    return "the boot file \"" + c.boot_file + "\" is not a PS-X EXE that can load (" + why + ")";
  const uint32_t after_header = c.boot_size - uint32_t(Morvathen::PS1ExeHeader::kSize);
  // With a 2048-byte header, a 10240-byte file has room for 8192 bytes of text; announcing 8193 is
  // refused.
  if (header.text_size() > after_header)
    return "the boot file \"" + c.boot_file + "\" announces " + std::to_string(header.text_size()) +
           " bytes of text but holds " + std::to_string(after_header) + " after its header";
  return {};
}

}  // namespace

bool startup_disc_bootable(const std::filesystem::path &disc, PS1::ISOReader *reader, const char *argv0) {
  MorvathenV4::DiscBootCheck c =
      reader ? MorvathenV4::check_open_disc_boot(*reader) : MorvathenV4::check_disc_boot(disc);
  // The header is examined once the disc itself has passed; otherwise the disc's own reason is
  // kept.
  if (c.bootable) c.problem = exe_problem(c);
  if (c.problem.empty()) return true;
  launch_tell(launch_site(argv0), "Disc Image Not Bootable", disc.string() + " cannot boot: " + c.problem + ".");
  return false;
}
