// The device state sections on the machine's registry: each device
// registers its section from its init, and every section read back into a
// device that has since changed gives the same registers and the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/state.h"
#include "tests/devices/state/idle_devices.h"

namespace {

using Bytes = std::vector<u8>;

/* Guest-visible registers of every device, read the way the CPU reads them
   (reads without side effects only). */
std::vector<u32> registers() {
  std::vector<u32> r;
  r.push_back(gpu_read_gpustat());
  for (u32 a = 0x1F801080u; a < 0x1F8010F8u; a += 4) r.push_back(dma_read(a));
  for (u32 a = 0x1F801C00u; a < 0x1F801E00u; a += 2) r.push_back(spu_read(a));
  for (u32 a : {0x1F801048u, 0x1F80104Au, 0x1F80104Eu}) r.push_back(sio_read(a));
  r.push_back(mdec_read(0x1F801824u));
  r.push_back(cdrom_read(0x1F801800u));
  return r;
}

/* A state unlike the power-on one in every device. */
void change_devices(u32 seed) {
  gpu_write_gp0(0xE1000200u | (seed & 0x1FF));
  gpu_write_gp0(0xE3000000u | seed << 4);
  gpu_write_gp1(0x08000001u | (seed & 1) << 3);
  gpu_write_gp0(0x02000000u | (seed & 31) << 3);  // fill a 16x2 rectangle at (16, 8), red = seed
  gpu_write_gp0(8u << 16 | 16u);
  gpu_write_gp0(2u << 16 | 16u);
  dma_write(0x1F8010F0u, 0x07000000u | seed);
  dma_write(0x1F801080u + 16u * 4, 0x1000u + 4 * seed);
  dma_write(0x1F801084u + 16u * 4, 0x00100010u);
  spu_write(0x1F801DAAu, 0xC000u | (seed & 0x3F));
  spu_write(0x1F801C04u, 0x1000u + seed);
  spu_get_ram_ptr()[0x1000 + seed] = (u8)(seed ^ 0x5A);
  const s16 cd[4] = {(s16)seed, 1, (s16)(seed * 3), 2};
  spu_cd_audio_push(cd, 2);
  sio_write(0x1F801048u, 0x000Du);
  sio_write(0x1F80104Eu, 0x0088u + seed);
  mdec_write(0x1F801820u, 0x40000001u);  // a quant table command waiting for its words
  mdec_write(0x1F801820u, 0x01020304u * (seed | 1));
  cdrom_write(0x1F801800u, seed & 3);  // index register
}

struct Section {
  u32 id;
  const char *name;
  u32 version;
};
constexpr Section kSections[] = {{7, "GPU", 2},     {8, "VRAM", 0}, {9, "SPU", 1},  {10, "SPU RAM", 0},
                                 {11, "CD-ROM", 2}, {12, "DMA", 1}, {13, "SIO", 2}, {15, "MDEC", 1},
                                 {27, "SPU CD input", 1}};

/* The device sections in the registry's order (other modules may register
   sections of their own from the inits above). */
std::vector<const PsxStateSection *> device_sections() {
  std::vector<const PsxStateSection *> out;
  for (u32 i = 0; i < psx_state_section_count(); ++i) {
    const PsxStateSection *s = psx_state_section_at(i);
    for (const Section &d : kSections)
      if (s->id == d.id) out.push_back(s);
  }
  return out;
}

struct DeviceSections : ::testing::Test {
  void SetUp() override {
    psx_state_clear_registry();
    idle_devices_init();
  }
  void TearDown() override { psx_state_clear_registry(); }
};

Bytes save(const PsxStateSection *s) {
  Bytes b(psx_state_section_size(s));
  EXPECT_EQ(psx_state_section_save(s, b.data(), b.size()), b.size()) << s->name;
  return b;
}

TEST_F(DeviceSections, EveryDeviceRegistersItsSectionOnce) {
  ASSERT_EQ(device_sections().size(), std::size(kSections));
  const u32 count = psx_state_section_count();
  idle_devices_init();  // a second init registers nothing new
  EXPECT_EQ(psx_state_section_count(), count);
  for (const Section &want : kSections) {
    const PsxStateSection *s = psx_state_section_by_id(want.id);
    ASSERT_NE(s, nullptr) << want.name;
    EXPECT_STREQ(s->name, want.name);
    EXPECT_EQ(s->version, want.version) << want.name;
    if (s->version) {
      const Bytes b = save(s);
      ASSERT_GE(b.size(), 4u);
      EXPECT_EQ(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24, (int)s->version) << want.name;
    }
  }
  EXPECT_EQ(psx_state_section_size(psx_state_section_by_id(8)), 1024u * 512u * 2u);
  EXPECT_EQ(psx_state_section_size(psx_state_section_by_id(10)), 512u * 1024u);
}

TEST_F(DeviceSections, EverySectionRoundTripsThroughAChangedMachine) {
  const std::vector<const PsxStateSection *> sections = device_sections();
  ASSERT_EQ(sections.size(), std::size(kSections));
  change_devices(3);
  const std::vector<u32> regs = registers();  // the MDEC keeps its last status read: read before each save
  std::vector<Bytes> saved;
  for (const PsxStateSection *s : sections) saved.push_back(save(s));

  idle_devices_init();
  change_devices(40);
  for (size_t i = 0; i < sections.size(); ++i) {
    const PsxStateSection *s = sections[i];
    EXPECT_NE(save(s), saved[i]) << s->name << " did not change: the round trip would prove nothing";
    PsxError why{};
    ASSERT_EQ(psx_state_section_apply(s, saved[i].data(), saved[i].size(), &why), 1) << why.text;
  }
  for (const PsxStateSection *s : sections)
    if (s->after_restore) s->after_restore();
  EXPECT_EQ(registers(), regs);
  for (size_t i = 0; i < sections.size(); ++i) EXPECT_EQ(save(sections[i]), saved[i]) << sections[i]->name;
  EXPECT_EQ(gpu_get_vram()[8 * 1024 + 16], 3u);  // the renderer's VRAM holds the restored fill
}

TEST_F(DeviceSections, RefusedBlobsLeaveEverySectionAsItWas) {
  change_devices(5);
  for (const PsxStateSection *s : device_sections()) {
    const Bytes before = save(s);
    Bytes shorter(before.begin(), before.end() - 1), longer = before;
    longer.push_back(0);
    PsxError why{};
    EXPECT_EQ(psx_state_section_apply(s, shorter.data(), shorter.size(), &why), 0) << s->name;
    EXPECT_NE(std::string(why.text).find("truncated"), std::string::npos) << why.text;
    EXPECT_EQ(psx_state_section_apply(s, longer.data(), longer.size(), &why), 0) << s->name;
    EXPECT_NE(std::string(why.text).find("trailing bytes"), std::string::npos) << why.text;
    if (s->version) {
      Bytes newer = before;
      newer[0] = (u8)(s->version + 1);
      EXPECT_EQ(psx_state_section_apply(s, newer.data(), newer.size(), &why), 0) << s->name;
      EXPECT_NE(std::string(why.text).find("version"), std::string::npos) << why.text;
    }
    EXPECT_EQ(save(s), before) << s->name;
  }
}

}  // namespace
