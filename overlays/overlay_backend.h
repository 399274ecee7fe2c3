/* The compiler tier of the native overlay cache: "gcc" or "tcc". */
#ifndef MORV_OVERLAYS_OVERLAY_BACKEND_H
#define MORV_OVERLAYS_OVERLAY_BACKEND_H

#ifdef __cplusplus
extern "C" {
#endif

enum { OVERLAY_BACKEND_GCC = 1, OVERLAY_BACKEND_AUTO = 2, OVERLAY_BACKEND_TCC = 3, OVERLAY_BACKEND_AUTO_NO_GCC = 4 };

/* PSX_OVERLAY_BACKEND first, then the configured name; 1 (gcc) or 3 (tcc). */
int overlay_backend_resolve(const char *configured, int gcc_available);
const char *overlay_backend_name(int code);
int overlay_backend_active(void);
/* "backend resolved: want=... effective=... (gcc_toolchain=N)" */
const char *overlay_backend_last_msg(void);

#ifdef __cplusplus
}
#endif

#endif
