/* The input contract: whether an input that arrived differs from the one
   predicted for its tick in a way that matters. Small analog-stick
   differences are taken into the history without rewinding; button changes,
   stick releases, direction reversals and large moves force a correction.
   Stateless; no allocation, no logging. */
#ifndef MORV_NET_VOSK_INPUT_CONTRACT_H
#define MORV_NET_VOSK_INPUT_CONTRACT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VoskContractInput {
  uint32_t tick;
  uint16_t buttons;
  int8_t stick_x;
  int8_t stick_y;
  uint8_t invented;
} VoskContractInput;

typedef struct VoskInputContractParams {
  int32_t release_threshold;
  int32_t tolerant_threshold;
  int32_t jitter_delta;
  int32_t drift_delta;
  int32_t dead_zone;
  int32_t direction_threshold;
  int32_t reserved_threshold;
  int32_t flip_threshold;
  int32_t max_delta;
  int32_t dash_gate;
  int8_t non_analog_marker;
} VoskInputContractParams;

/* Hooks through which a caller overrules steps of the decision; null hooks
   are skipped. */
typedef struct VoskInputContractHooks {
  void *context;
  int (*identical_invented)(void *context);
  int (*buttons_equal)(void *context);
  int (*stick_change)(void *context, int32_t dx, int32_t dy, int32_t jitter_delta, uint8_t invented);
  int (*force_correction)(void *context);
  int (*invented_within_drift)(void *context);
  int (*future_tick)(void *context);
} VoskInputContractHooks;

enum VoskStickDecision {
  VOSK_STICK_CORRECT = 0,
  VOSK_STICK_CORRECT_HOOKED = 1,
  VOSK_STICK_IDENTICAL = 2,
  VOSK_STICK_BUTTONS_ACCEPTED = 3,
  VOSK_STICK_HOOK_ACCEPTED = 4,
  VOSK_STICK_JITTER = 5,
  VOSK_STICK_DRIFT = 6,
  VOSK_STICK_INVENTED_ACCEPTED = 7,
  VOSK_STICK_FUTURE_ACCEPTED = 8,
  VOSK_STICK_INSIGNIFICANT = 9
};

void vosk_input_contract_params_init_defaults(VoskInputContractParams *p);
int vosk_input_contract_stick_looks_analog(int8_t x, int8_t y, const VoskInputContractParams *p);
int vosk_input_contract_stick_same_analog_intent(int8_t px, int8_t py, int8_t ax, int8_t ay,
                                                 const VoskInputContractParams *p);
int vosk_input_contract_stick_dash_gate_disagree_x(int8_t px, int8_t ax, const VoskInputContractParams *p);
int vosk_input_contract_stick_replace_is_release(const VoskContractInput *pred, const VoskContractInput *actual,
                                                 const VoskInputContractParams *p);
int vosk_input_contract_correction_is_significant(const VoskContractInput *pred, const VoskContractInput *actual,
                                                  int marker_tolerant, const VoskInputContractParams *p);
int vosk_input_contract_classify_correction(const VoskContractInput *pred, const VoskContractInput *actual,
                                            const VoskInputContractParams *p);
int vosk_input_contract_stick_replace_decide(const VoskContractInput *pred, const VoskContractInput *actual,
                                             int already_simulated, const VoskInputContractParams *p,
                                             const VoskInputContractHooks *hooks);

#ifdef __cplusplus
}
#endif

#endif
