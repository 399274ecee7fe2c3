/* The frame of the netplay screens' modal dialogs: opened while their flag
   is set, centred when they appear, closed when it is cleared. */
#ifndef MORV_LAUNCHER_SCREENS_NETPLAY_MODAL_FRAME_H
#define MORV_LAUNCHER_SCREENS_NETPLAY_MODAL_FRAME_H

/* Opens the popup `id` while *open is set; true while it shows (then
   np_end_modal follows). A width of 0 fits the contents. */
bool np_begin_modal(const char *id, int *open, float width);
/* Ends the popup, closing it when `open` was cleared. */
void np_end_modal(int open);
/* A button `width` wide marked as `mark`; true when pressed. */
bool np_modal_button(const char *label, float width, const char *mark);

#endif
