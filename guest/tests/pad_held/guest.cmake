# The pad calls of pad_init, with this folder's program.
add_guest_program(pad_held KIND exe SOURCES ${dir}/pad_held.c ${dir}/../pad_init/pad_calls.S ${MORV_GUEST_TEST_RUNTIME})
