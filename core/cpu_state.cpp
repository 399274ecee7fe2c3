#include "core/cpu_state.h"

/* diagnostics: where the guest is (set by the dispatchers and generated
   code, saved and put back around nested runs). */
extern "C" {
PsxCpuWhere g_cpu_where;
}
