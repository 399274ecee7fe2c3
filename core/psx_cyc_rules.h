/* The version of the timing rules generated code follows: what an
   instruction is charged and in which order its bus access and the next
   fetch happen (psx_cyc_inline.h). Code compiled under other rules means
   something else, so the native overlay cache's tag names the version.
   2: a device store at a cached line's last word follows the next fetch. */
#ifndef MORV_CORE_PSX_CYC_RULES_H
#define MORV_CORE_PSX_CYC_RULES_H

#define PSX_CYC_RULES_VERSION 2u

#endif
