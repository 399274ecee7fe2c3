# morv_area_library(<target> [EXCLUDE <files...>] [LIBS <libs...>])
# A static library from every .cpp/.c file of the current folder (and of
# gpu/renderers for the GPU), found anew whenever files are added.
function(morv_area_library target)
  cmake_parse_arguments(L "" "" "EXCLUDE;LIBS;DIRS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(d ${L_DIRS})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.c)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  foreach(ex ${L_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(NOT srcs)
    # No code in the folder yet: an interface target keeps dependents linking.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${L_LIBS})
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  set_property(GLOBAL APPEND PROPERTY MORV_AREA_LIBS ${target})
  morv_target(${target})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  # Every area sits on the bottom library.
  if(NOT target STREQUAL "psx_util")
    list(APPEND L_LIBS psx_util)
  endif()
  target_link_libraries(${target} PUBLIC ${L_LIBS})
endfunction()

# The areas of every runtime link: the machine wires the devices, the GPU and
# the CD-ROM controller to the execution core, which calls them through its
# hook table, and they call back into it; their host-side switches come from
# psx_config's options record.
set(MORV_RUNTIME_AREAS psx_machine_layer psx_core psx_snapshots psx_devices psx_gpu psx_media psx_config psx_util)

# morv_link_runtime(<target> <area libs...>)
# Links the given area libraries together with MORV_RUNTIME_AREAS (less those a
# test fakes, see morv_use_fake) as one rescanned group (they call each other).
# Every symbol must come from a linked library. Use psx_machine
# instead to link every area.
function(morv_link_runtime target)
  # A test target collects its libraries until its directory is done.
  get_target_property(collecting ${target} MORV_RUNTIME_COLLECT)
  if(collecting)
    set_property(TARGET ${target} PROPERTY MORV_RUNTIME_CALLED ON)
    set_property(TARGET ${target} APPEND PROPERTY MORV_RUNTIME_LIBS ${ARGN})
    return()
  endif()
  set(libs ${ARGN} ${MORV_RUNTIME_AREAS})
  # The network library writes its secret file through psx_config's atomic
  # writer: whatever links it links both in the group.
  if(psx_net IN_LIST libs OR psx_lobby IN_LIST libs OR psx_frontend IN_LIST libs OR psx_netplay IN_LIST libs)
    list(APPEND libs psx_net psx_config)
  endif()
  # The front end and netplay drive the lobbies; the LAN lobby reads the
  # launcher session the front end owns.
  if(psx_frontend IN_LIST libs OR psx_netplay IN_LIST libs OR psx_lobby IN_LIST libs)
    list(APPEND libs psx_lobby)
  endif()
  if(psx_frontend IN_LIST libs)
    list(APPEND libs psx_lobby_lan)
  endif()
  # The front end starts the overlay machinery and ticks it every frame; the
  # determinism self-check holds the overlay loader still during its windows.
  if((psx_frontend IN_LIST libs OR psx_netplay IN_LIST libs) AND TARGET psx_overlays)
    list(APPEND libs psx_overlays)
  endif()
  # The front end fills the launcher's records and model, the mod provider among them.
  if(psx_frontend IN_LIST libs AND TARGET psx_launcher)
    list(APPEND libs psx_launcher psx_input)
    if(TARGET psx_mods)
      list(APPEND libs psx_mods)
    endif()
  endif()
  # The front end starts the debug server and feeds it every frame.
  if(psx_frontend IN_LIST libs AND TARGET psx_debug)
    list(APPEND libs psx_debug psx_mods psx_netplay psx_net psx_config)
  endif()
  list(REMOVE_DUPLICATES libs)
  get_target_property(faked ${target} MORV_RUNTIME_FAKED)
  if(faked)
    list(REMOVE_ITEM libs ${faked})
  endif()
  # Under the sanitizers a target that fakes nothing links the runtime's
  # shared libraries (the top CMakeLists.txt) in place of its own copy.
  if(MORV_SANITIZE AND NOT faked)
    if(psx_frontend IN_LIST libs OR psx_launcher IN_LIST libs OR psx_lobby_lan IN_LIST libs)
      target_link_libraries(${target} PRIVATE psx_machine)
    else()
      target_link_libraries(${target} PRIVATE psx_machine_headless)
    endif()
    return()
  endif()
  string(REPLACE ";" "," group "${libs}")
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${group}>")
endfunction()

# Links what a test target named of the area libraries, and what
# morv_link_runtime added to it, as one group; nothing when the target links
# psx_machine itself.
function(morv_finish_runtime_link target)
  get_target_property(libs ${target} MORV_RUNTIME_LIBS)
  if(NOT libs)
    set(libs)
  endif()
  get_target_property(called ${target} MORV_RUNTIME_CALLED)
  set_property(TARGET ${target} PROPERTY MORV_RUNTIME_COLLECT OFF)
  get_target_property(linked ${target} LINK_LIBRARIES)
  string(FIND "${linked}" "psx_machine" whole)
  if((libs OR called) AND whole EQUAL -1)
    morv_link_runtime(${target} ${libs})
  endif()
endfunction()
