/* How many times the disc layer has opened a disc image's files (sheets,
   track files, CHD images) since the process began: one image opened once
   counts each of its files once. */
#ifndef MORV_MEDIA_DISC_FILE_OPENS_H
#define MORV_MEDIA_DISC_FILE_OPENS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Counts one open; called where a disc file is opened. */
void disc_file_opens_note(void);
uint64_t disc_file_opens_count(void);

#ifdef __cplusplus
}
#endif

#endif
