/* Boot-timing marks of the launcher's dialogs: with boot timing on, the
   current popup's name and rectangle (window coordinates) are marked each
   time they change, so a driver of the window can find its buttons. */
#ifndef MORV_LAUNCHER_SCREENS_POPUP_MARKS_H
#define MORV_LAUNCHER_SCREENS_POPUP_MARKS_H

/* Inside a Begin/End pair: marks "zel:popup NAME X Y W H" when changed. */
void popup_mark(const char *name);

#endif
