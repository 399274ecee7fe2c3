// State requests at the interrupt check's safe point, and the refusals of a
// load there (the successful load resumes through the run loop: the
// determinism round trip covers it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../core_fixture.h"
#include "core/device_events.h"
#include "core/psx_generated.h"
#include "core/psx_irq_check.h"
#include "core/psx_scheduler.h"
#include "core/safe_point.h"
#include "core/state.h"
#include "core/state_cpu.h"
#include "tests/core/machine/run_options_scope.h"
#include "tests/core/machine/safe_point_seen.h"

namespace {

struct SafePoint : CoreMachine {
  SafePointSeen seen;
  void SetUp() override {
    psx_state_clear_registry();
    CoreMachine::SetUp();
    psx_state_cpu_register(&cpu);
    cpu.pc = 0x80010000u;  // states are taken where the guest can resume
    psx_devices_service_to_now();
  }
  void TearDown() override {
    psx_state_request_cancel();
    g_irq_resume.dirty_safe_pc = 0;
    CoreMachine::TearDown();
  }
};

TEST_F(SafePoint, RequestRunsOnceAtTheNextCheckWithThePcAtTheResumeAddress) {
  cpu.pc = 0x1234;
  ASSERT_EQ(psx_state_request(safe_point_record, &seen), 1);
  EXPECT_EQ(psx_state_request(safe_point_record, &seen), 0);  // one waits already
  EXPECT_EQ(psx_check_interrupts_quiet(&cpu), 0);   // the inline front sends the check to the runtime
  psx_check_interrupts_at(&cpu, 0x80010000u);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.pc, 0x80010000u);
  EXPECT_EQ(cpu.pc, 0x1234u);
  EXPECT_EQ(psx_state_request_pending(), 0u);
  EXPECT_GT(g_psx_irq_front.budget, 1);
  psx_check_interrupts_at(&cpu, 0x80010000u);
  EXPECT_EQ(seen.calls, 1);
}

TEST_F(SafePoint, WaitsForACheckWithACompleteCpuRecord) {
  ASSERT_EQ(psx_state_request(safe_point_record, &seen), 1);
  psx_check_interrupts(&cpu);  // no resume pc known
  psx_check_interrupts_at(&cpu, 0x80010002u);  // not a code address
  g_irq_resume.dirty_safe_pc = 0x80020000u;    // the interpreter's own resume latch is set
  psx_check_interrupts_at(&cpu, 0x80010000u);
  EXPECT_EQ(seen.calls, 0);
  EXPECT_EQ(psx_state_request_pending(), 1u);
  g_irq_resume.dirty_safe_pc = 0;
  psx_check_interrupts_at(&cpu, 0x80010000u);
  EXPECT_EQ(seen.calls, 1);
}

std::vector<int> s_order;
void first(CPUState *, void *) {
  s_order.push_back(1);
}
void again(CPUState *, void *) {  // asks once more while it runs
  s_order.push_back(2);
  if (s_order.size() < 3) psx_state_request(again, nullptr);
}

TEST_F(SafePoint, RequestsOfDifferentKindsWaitTogetherAndRunInOrder) {
  s_order.clear();
  ASSERT_EQ(psx_state_request(again, nullptr), 1);
  ASSERT_EQ(psx_state_request(first, nullptr), 1);
  EXPECT_EQ(psx_state_request_waiting(first), 1);
  EXPECT_EQ(psx_state_request(first, nullptr), 0);
  psx_check_interrupts_at(&cpu, 0x80010000u);
  EXPECT_EQ(s_order, (std::vector<int>{2, 1}));  // the repeated request waits for the next point
  EXPECT_EQ(psx_state_request_waiting(again), 1);
  EXPECT_EQ(psx_state_request_pending(), 1u);
  psx_check_interrupts_at(&cpu, 0x80010000u);
  EXPECT_EQ(s_order, (std::vector<int>{2, 1, 2}));
  EXPECT_EQ(psx_state_request_pending(), 0u);
}

TEST_F(SafePoint, LoadRefusalsLeaveTheMachineAlone) {
  std::vector<std::vector<u8>> image;
  std::vector<PsxStateBlob> blobs;
  for (u32 i = 0; i < psx_state_section_count(); i++) {
    const PsxStateSection *s = psx_state_section_at(i);
    image.emplace_back(psx_state_section_size(s));
    psx_state_section_save(s, image.back().data(), image.back().size());
  }
  for (const auto &b : image) blobs.push_back(PsxStateBlob{b.data(), b.size()});
  memory_get_ram_ptr()[0x100] = 0x77;  // after the save: a refused load must keep it
  PsxError err{};

  {
    ScopedRunOptions fibers;
    fibers.options.hle_scheduler = 0;
    fibers.apply();
    psx_scheduler_reset();
    EXPECT_EQ(psx_state_load_here(&cpu, blobs.data(), (u32)blobs.size(), &err), 0);
    EXPECT_EQ(std::string(err.text),
              "state load refused: guest threads run on host fibers, whose stacks a state cannot hold");
  }
  psx_scheduler_reset();

  EXPECT_EQ(psx_state_load_here(&cpu, blobs.data(), 1, &err), 0);
  EXPECT_EQ(std::string(err.text),
            "state has 1 sections, the machine registers " + std::to_string(psx_state_section_count()));

  blobs.back().len -= 1;  // the last section is cut: nothing before it is applied either
  EXPECT_EQ(psx_state_load_here(&cpu, blobs.data(), (u32)blobs.size(), &err), 0);
  EXPECT_EQ(std::string(err.text),
            std::string(psx_state_section_at(psx_state_section_count() - 1)->name) + ": truncated");
  EXPECT_EQ(memory_get_ram_ptr()[0x100], 0x77u);
}

}  // namespace
