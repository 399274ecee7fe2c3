/* The host's presentation choices handed to the OpenGL presenter once its
   context exists: the scanline overlay and temporal frame blending (on,
   blend, host refresh, target rate, the guest's rate). Nothing without an
   OpenGL context. */
#ifndef MORV_FRONTEND_GL_PRESENTATION_H
#define MORV_FRONTEND_GL_PRESENTATION_H

#ifdef __cplusplus
extern "C" {
#endif

void gl_presentation_apply(void);
/* Bezel artwork (null or empty: none; a relative path from `exe_dir`),
   decoded and handed to the presenter; logged either way. */
void gl_presentation_load_bezel(const char *artwork, const char *exe_dir);
/* The presentation shader or preset at `path` (relative: from the working
   directory, else from `exe_dir`), built for the OpenGL presenter; logged
   either way. Null or empty: none. */
void gl_presentation_load_shader(const char *path, const char *exe_dir);
/* Blending again with the guest's current rate (its video standard changed). */
void gl_presentation_apply_interpolation(void);

#ifdef __cplusplus
}
#endif

#endif
