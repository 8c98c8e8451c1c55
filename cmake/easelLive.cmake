# easel_live(TARGET [APP CLASS] [HEADER FILE])
#
# Gives the sketch program TARGET what easel-live runs it with: TARGET's code
# built again as a loadable module (the target TARGET_live, the file
# easel-live/TARGET.so in TARGET's build folder) and a runner program that
# holds the kit and runs the module (easel-live/TARGET). A plain build builds
# neither; easel-live builds TARGET_live, which brings the runner. The module
# gets TARGET's sources, include folders, definitions, options and libraries
# as they stand at the end of the folder's CMakeLists.txt, all but the kit,
# which it takes from the runner, so that the process holds one kit. Its own
# application is made from CLASS (default: TARGET followed by App), declared
# in FILE (default: TARGET.h), the layout new-sketch makes.
function(easel_live target)
  cmake_parse_arguments(PARSE_ARGV 1 live "" "APP;HEADER" "")
  if(live_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "easel_live(${target}): unknown arguments ${live_UNPARSED_ARGUMENTS} (APP and HEADER are known)")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "easel_live(${target}): there is no target ${target}; call it after add_executable(${target} ...)")
  endif()
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "EXECUTABLE")
    message(FATAL_ERROR "easel_live(${target}): ${target} is not a program (add_executable)")
  endif()
  if(NOT TARGET easel::live OR NOT TARGET easel::live_module)
    message(FATAL_ERROR "easel_live(${target}): the kit's live targets are missing; find_package(easel) or add the kit first")
  endif()
  if(NOT live_APP)
    set(live_APP "${target}App")
  endif()
  if(NOT live_HEADER)
    set(live_HEADER "${target}.h")
  endif()
  if(NOT IS_ABSOLUTE "${live_HEADER}")
    set(live_HEADER "${CMAKE_CURRENT_SOURCE_DIR}/${live_HEADER}")
  endif()
  if(NOT EXISTS "${live_HEADER}")
    message(FATAL_ERROR "easel_live(${target}): ${live_HEADER} does not exist; give the header that declares "
                        "${live_APP} with HEADER")
  endif()
  # At the end of the folder, so that the program's libraries and options
  # are all there, wherever this line stands.
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL _easel_live_targets [[${target}]] [[${live_APP}]] [[${live_HEADER}]])")
endfunction()

function(_easel_live_targets target app header)
  set(module ${target}_live)
  set(runner ${target}_live_runner)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/easel-live)

  # The one thing the runner asks of the module beyond the program's main:
  # a new application, at every swap.
  file(CONFIGURE OUTPUT ${out}/${target}_make_app.cpp CONTENT
"// Made by easel_live: how the live runner makes ${target}'s application.
#include \"${header}\"

extern \"C\" ofBaseApp* easel_live_make_app() { return new ${app}(); }
" @ONLY)
  file(CONFIGURE OUTPUT ${out}/${target}_runner.cpp CONTENT
"// Made by easel_live: the live runner of ${target}.
extern \"C\" int easel_live_run(int argc, char** argv);

int main(int argc, char** argv) { return easel_live_run(argc, argv); }
" @ONLY)

  # The runner holds the whole kit and exports it, so that the module finds
  # every kit symbol it uses there. The override names the kit as its link
  # item is named: the target an alias stands for in a source tree, the
  # imported target of an installed kit.
  get_target_property(kit_item easel::easel ALIASED_TARGET)
  if(NOT kit_item)
    set(kit_item easel::easel)
  endif()
  add_executable(${runner} EXCLUDE_FROM_ALL ${out}/${target}_runner.cpp)
  target_link_libraries(${runner} PRIVATE easel::live)
  set_target_properties(${runner} PROPERTIES
    OUTPUT_NAME ${target}
    RUNTIME_OUTPUT_DIRECTORY ${out}
    ENABLE_EXPORTS ON
    LINK_LIBRARY_OVERRIDE "WHOLE_ARCHIVE,${kit_item}")

  add_library(${module} MODULE EXCLUDE_FROM_ALL ${out}/${target}_make_app.cpp)
  get_target_property(sources ${target} SOURCES)
  target_sources(${module} PRIVATE ${sources})
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES)
    get_target_property(values ${target} ${property})
    if(values)
      set_property(TARGET ${module} APPEND PROPERTY ${property} ${values})
    endif()
  endforeach()
  get_target_property(standard ${target} CXX_STANDARD)
  if(standard)
    set_property(TARGET ${module} PROPERTY CXX_STANDARD ${standard})
  endif()
  get_target_property(libraries ${target} LINK_LIBRARIES)
  if(libraries)
    list(REMOVE_ITEM libraries easel::easel easel)
    target_link_libraries(${module} PRIVATE ${libraries})
  endif()
  # A shared kit is one instance in the process anyway; a static one is the
  # runner's, and the module compiles against its headers alone.
  get_target_property(kit_type easel::easel TYPE)
  if(kit_type STREQUAL "SHARED_LIBRARY")
    target_link_libraries(${module} PRIVATE easel::easel)
  else()
    target_link_libraries(${module} PRIVATE easel::live_module)
  endif()
  # GCC marks the statics of inline functions and templates unique, which
  # would keep every build loaded for the life of the process.
  target_compile_options(${module} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  set_target_properties(${module} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${target}
    LIBRARY_OUTPUT_DIRECTORY ${out})
  add_dependencies(${module} ${runner})

  # What easel-live reads: which target to build, and what it makes. A
  # multi-configuration generator builds live mode in one configuration:
  # RelWithDebInfo where there is one, else the first.
  set(manifest ${CMAKE_BINARY_DIR}/easel-live/${target}.manifest)
  set(content "build ${module}\nrunner $<TARGET_FILE:${runner}>\nmodule $<TARGET_FILE:${module}>\n")
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    set(config RelWithDebInfo)
    if(NOT config IN_LIST CMAKE_CONFIGURATION_TYPES)
      list(GET CMAKE_CONFIGURATION_TYPES 0 config)
    endif()
    file(GENERATE OUTPUT ${manifest} CONTENT "${content}config ${config}\n" CONDITION $<CONFIG:${config}>)
  else()
    file(GENERATE OUTPUT ${manifest} CONTENT "${content}")
  endif()
endfunction()
