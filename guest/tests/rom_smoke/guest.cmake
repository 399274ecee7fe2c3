add_guest_program(rom_smoke KIND rom SOURCES ${dir}/rom_smoke.c)
