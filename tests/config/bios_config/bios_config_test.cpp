// BIOS profiles: the image record, its tables and the lookup of a dump by
// its model token.
#include "config/bios_config.h"

#include <gtest/gtest.h>

#include "tests/config/temp_files.h"

using namespace MorvathenV4;

namespace {

// Ends inside [program], so a key appended directly after it still belongs to that table.
// Addresses and sizes are hex text without a prefix: "80000" has to read as 0x80000.
const std::string kProgram =
    "[program]\nname = \"Retail\"\nrom = \"bios/SCPH-1001.BIN\"\nload_address = \"BFC00000\"\n"
    "text_size = \"80000\"\n";
// Holds only the required `seeds`; like the block above it can be extended by appending keys.
const std::string kRecompiler = "[recompiler]\nseeds = \"bios_seeds.txt\"\n";

// A temporary project with one profile in a subfolder. Each load or error call overwrites the same
// file, so one object can serve several texts in a row.
class Profile {
 public:
  // The empty CMakeLists.txt marks "proj" as the project root; relative paths in the profile then
  // resolve against it and not against "profiles".
  Profile() { dir.write("proj/CMakeLists.txt", ""); }
  std::filesystem::path file() const { return dir / "proj/profiles/scph1001.toml"; }
  // The start of the messages that name the profile; errors raised while reading a single hex
  // value come without it.
  std::string prefix() const { return file().string() + ": "; }
  BiosConfig load(const std::string &text) const {
    dir.write("proj/profiles/scph1001.toml", text);
    return load_bios_config(file());
  }
  std::string error(const std::string &text) const {
    dir.write("proj/profiles/scph1001.toml", text);
    return thrown_message([&] { load_bios_config(file()); });
  }
  TempDir dir;
};

}  // namespace

TEST(BiosProfile, FullRecord) {
  Profile p;
  // The dump exists, so the path is kept as written. It has 16 bytes where the profile says
  // 0x80000, and "abc" is no SHA-256 digest, so this record loads only as long as the loader
  // compares neither.
  p.dir.write("proj/bios/SCPH-1001.BIN", std::string(16, '\0'));
  const BiosConfig c = p.load(
      kProgram + "id = \"scph1001\"\n[program.image]\nsha256 = \"abc\"\nredistributable = false\n" + kRecompiler +
      "out_stem = \"SCPH1001\"\n"
      "[[recompiler.bios_vectors]]\nram_addr = \"A0\"\nindex_reg = 9\ntable_rom_addr = \"BFC10000\"\ntable_count = "
      "191\n"
      "[[recompiler.bios_aliases]]\nram_addr = \"80001000\"\ntarget_key = \"BFC01000\"\n"
      "[recompiler.address_model]\nnormalize_mask = \"1fffffff\"\n"
      "[[recompiler.address_model.copy]]\nname = \"kernel\"\nrom_lo = \"BFC10000\"\nrom_hi = \"BFC18000\"\n"
      "ram_lo = \"500\"\nruntime_base = \"80000500\"\ndispatch_key = \"ram\"\nkernel_bless = true\n"
      "[[recompiler.install_slots]]\nram_addr = \"80000080\"\n"
      "[[recompiler.install_slots]]\nram_addr = \"800000A0\"\nlen = \"20\"\nresume = \"none\"\n"
      "[recompiler.runtime_exports]\nshell_entry_phys = \"30000\"\ndeliver_event_ret = \"1234\"\n");
  EXPECT_EQ(c.name, "Retail");
  EXPECT_EQ(c.id, "scph1001");
  EXPECT_EQ(c.project_root, p.dir / "proj");
  EXPECT_EQ(c.rom_path, p.dir / "proj/bios/SCPH-1001.BIN");
  EXPECT_EQ(c.load_address, 0xBFC00000u);
  // The text gives no entry address; it is expected to follow load_address.
  EXPECT_EQ(c.entry_pc, 0xBFC00000u);
  EXPECT_EQ(c.text_size, 0x80000u);
  EXPECT_EQ(c.sha256, "abc");
  EXPECT_EQ(c.seeds, p.dir / "proj/bios_seeds.txt");
  // Neither out_dir nor strict is in the text: the defaults are "generated" under the project root
  // and true.
  EXPECT_EQ(c.out_dir, p.dir / "proj/generated");
  EXPECT_TRUE(c.strict);
  EXPECT_EQ(c.out_stem, "SCPH1001");
  ASSERT_EQ(c.bios_vectors.size(), 1u);
  EXPECT_EQ(c.bios_vectors[0].table_count, 191);
  // Left out of the vector table, so it reads as 0 and not as an error.
  EXPECT_EQ(c.bios_vectors[0].table_ram_addr, 0u);
  EXPECT_EQ(c.bios_aliases[0].target_key, 0xBFC01000u);
  ASSERT_EQ(c.copies.size(), 1u);
  // The text "ram" becomes true.
  EXPECT_TRUE(c.copies[0].dispatch_key);
  EXPECT_TRUE(c.copies[0].kernel_bless);
  ASSERT_EQ(c.install_slots.size(), 2u);
  // The first slot gives only its address and gets length 0x10 and the jalr resume; the second
  // sets both fields.
  EXPECT_EQ(c.install_slots[0].len, 0x10u);
  EXPECT_EQ(c.install_slots[0].resume, BiosInstallSlot::kJalr);
  EXPECT_EQ(c.install_slots[1].resume, BiosInstallSlot::kNone);
  EXPECT_EQ(c.shell_entry_phys, 0x30000u);
  EXPECT_EQ(c.deliver_event_ret, 0x1234u);
}

TEST(BiosProfile, GameTableAndDerivedStem) {
  Profile p;
  std::string game = kProgram;
  // "[program]" is the first 9 characters of the text; only the table name changes, so the same
  // keys must be read from [game].
  game.replace(0, 9, "[game]");
  const BiosConfig c = p.load(game + kRecompiler);
  EXPECT_EQ(c.name, "Retail");
  // Without out_stem the name comes from the rom file, its suffix dropped and its hyphen kept.
  EXPECT_EQ(c.out_stem, "SCPH-1001");
}

TEST(BiosProfile, MissingDumpFoundByModelToken) {
  Profile p;
  p.dir.write("proj/bios/scph-1001.bin", "x");  // same model, other letter case
  // A decoy in the same folder: it has the right extension but another number and must not be
  // picked.
  p.dir.write("proj/bios/other-7001.bin", "x");
  BiosConfig c = p.load(kProgram + kRecompiler);
  EXPECT_EQ(c.rom_path, p.dir / "proj/bios/scph-1001.bin");

  // A rom naming a directory searches its parent and the "bios" folder there.
  p.dir.write("proj/images/Retail-1001/readme", "");
  // "images/Retail-1001" is a directory, so its parent "images" leads to "images/bios". The names
  // share only 1001, and the suffix is upper case. The dump in "proj/bios" still exists but must
  // not win.
  p.dir.write("proj/images/bios/dump-1001.ROM", "x");
  std::string dir_rom = kProgram;
  // 18 is the length of "bios/SCPH-1001.BIN"; the replacement may be longer.
  dir_rom.replace(dir_rom.find("bios/SCPH-1001.BIN"), 18, "images/Retail-1001");
  c = p.load(dir_rom + kRecompiler);
  EXPECT_EQ(c.rom_path, p.dir / "proj/images/bios/dump-1001.ROM");

  // With no dump of that number the path stays as the profile wrote it, and loading still
  // succeeds.
  std::string none = kProgram;
  none.replace(none.find("bios/SCPH-1001.BIN"), 18, "bios/SCPH-9999.BIN");
  EXPECT_EQ(p.load(none + kRecompiler).rom_path, p.dir / "proj/bios/SCPH-9999.BIN");
}

TEST(BiosProfile, Errors) {
  Profile p;
  const std::string pre = p.prefix();
  // Called directly, because error() would first create the file.
  EXPECT_EQ(thrown_message([&] { load_bios_config(p.dir / "nope.toml"); }),
            "config file not found: " + (p.dir / "nope.toml").string());
  // rfind at position 0 is a prefix test; the TOML library's own wording after it is left open.
  EXPECT_EQ(p.error("[program\n").rfind("TOML syntax error in " + p.file().string() + ": ", 0), 0u);
  // The rest of the profile is valid, so the [runtime] table alone causes the refusal.
  EXPECT_EQ(p.error(kProgram + kRecompiler + "[runtime]\nfast_boot = true\n"),
            pre +
                "a BIOS profile has no [runtime] block \u2014 it describes an image, not a preference. Runtime options "
                "belong in game.toml / settings.toml. (The BIOS-dependent HLE gating is expressed by "
                "[recompiler.runtime_exports]: shell_entry_phys enables the boot-skip, deliver_event_ret enables the "
                "kernel-call HLE tier.)");
  EXPECT_EQ(p.error(kRecompiler), pre + "missing [program] (or [game]) block");
  EXPECT_EQ(p.error("[program]\nname = \"x\"\n" + kRecompiler), pre + "[program] missing 'rom' or 'exe' field");
  EXPECT_EQ(p.error(kProgram), pre + "missing [recompiler] block");
  EXPECT_EQ(p.error(kProgram + "[recompiler]\nstrict = true\n"), pre + "[recompiler] missing 'seeds' field");
  // The mask is compared as a number: the full record above passes with "1fffffff" in lower case
  // and without a prefix.
  EXPECT_EQ(p.error(kProgram + kRecompiler + "[recompiler.address_model]\nnormalize_mask = \"0x0FFFFFFF\"\n"),
            pre + "address_model.normalize_mask must be 0x1FFFFFFF");
  // The key is case-sensitive, so "RAM" is refused, and the message quotes it as written.
  EXPECT_EQ(p.error(kProgram + kRecompiler +
                    "[[recompiler.address_model.copy]]\nname = \"k\"\nrom_lo = \"0\"\nrom_hi = \"0\"\nram_lo = \"0\"\n"
                    "runtime_base = \"0\"\ndispatch_key = \"RAM\"\n"),
            pre + "address_model.copy 'k': dispatch_key must be \"ram\" or \"rom\", got 'RAM'");
  // The message names the slot by its address, printed with 0x although the profile has none.
  EXPECT_EQ(
      p.error(kProgram + kRecompiler + "[[recompiler.install_slots]]\nram_addr = \"80000080\"\nresume = \"jr\"\n"),
      pre + "install_slots 0x80000080: resume must be \"jalr\", \"fallthrough\" or \"none\", got 'jr'");
  // The value reader's own message: it names the table and field but not the profile.
  EXPECT_EQ(p.error(kProgram + kRecompiler + "[[recompiler.bios_aliases]]\nram_addr = \"x\"\ntarget_key = \"1\"\n"),
            "config field 'bios_aliases.ram_addr': expected hex string, got 'x' (stoul)");
  // Only the path prefix and the name of the first absent field are checked, not the full wording.
  const std::string missing = p.error(kProgram + kRecompiler + "[[recompiler.bios_vectors]]\nram_addr = \"A0\"\n");
  EXPECT_EQ(missing.rfind(pre, 0), 0u);
  EXPECT_NE(missing.find("index_reg"), std::string::npos) << missing;
}
