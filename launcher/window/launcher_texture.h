/* Pictures as OpenGL textures for the launcher window: decoded to 8-bit
   RGBA and uploaded once. UI thread only, with the launcher's GL context
   current. */
#ifndef MORV_LAUNCHER_WINDOW_LAUNCHER_TEXTURE_H
#define MORV_LAUNCHER_WINDOW_LAUNCHER_TEXTURE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LauncherTexture {
  uint32_t id; /* 0: none (the picture is drawn as absent) */
  int32_t width, height;
} LauncherTexture;

/* The picture at `path` (any format stb_image reads) as 8-bit RGBA rows,
   top to bottom; null when it cannot be read or decoded. Freed with
   launcher_image_free (null allowed). */
unsigned char *launcher_image_load_rgba(const char *path, int *out_w, int *out_h);
void launcher_image_free(unsigned char *pixels);
/* The picture at `path`; {0, 0, 0} when it cannot be read or decoded. */
LauncherTexture launcher_texture_load(const char *path);
/* The same with every pixel whose red, green and blue are each within
   `tolerance` of the top-left pixel's made transparent (negative: 0). */
LauncherTexture launcher_texture_load_colorkey(const char *path, int tolerance);
/* That colour key applied to `width` x `height` RGBA pixels in place. */
void launcher_colorkey_rgba(unsigned char *rgba, int width, int height, int tolerance);
/* Deletes the texture and clears its id (width and height are kept). */
void launcher_texture_free(LauncherTexture *texture);

#ifdef __cplusplus
}
#endif

#endif
