/* A blank, formatted memory-card image of 128 KiB written to a file: the
   card header, fifteen free directory entries, twenty empty broken-sector
   entries, and save blocks of 0xFF. */
#ifndef MORV_LAUNCHER_LAUNCHER_MEMCARD_FORMAT_H
#define MORV_LAUNCHER_LAUNCHER_MEMCARD_FORMAT_H

#ifdef __cplusplus
extern "C" {
#endif

/* 0 when the whole image was written; -1 otherwise. The image replaces the
   file through a temporary file, so a failed write leaves an existing file
   as it was. */
int pelmoraui_memcard_format_file(const char *path);

#ifdef __cplusplus
}
#endif

#endif
