# Include roots per target. A target's headers are spelled from the folder
# that holds its layer ("engine/...", "lua/...", "shell/...", "tools/pack/..."),
# and each target publishes a root of its own under build/layers/ that holds
# only its folder under that spelling. A target therefore sees its own folder
# and those of the targets it links, nothing else: an engine source that
# includes a shell header does not compile.

# Where `folder` is spelled from: platform/ for the platform layers, the
# source root for everything else.
function(appcradle_include_spelling folder out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/platform ${folder})
  if(rel MATCHES "^\\.\\.")
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${folder})
  endif()
  set(${out} ${rel} PARENT_SCOPE)
endfunction()

# Publishes `folder` (default: the current source folder) in the include root
# of `target`, without the subfolders named in EXCLUDE (targets of their own).
#   appcradle_include_root(engine PUBLIC EXCLUDE ui)
function(appcradle_include_root target scope)
  cmake_parse_arguments(ARG "" "FOLDER" "EXCLUDE" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  appcradle_include_spelling(${ARG_FOLDER} spelling)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  set(exposed ${root}/${spelling})
  # Rebuilt at every configure, so a removed entry does not linger.
  file(REMOVE_RECURSE ${exposed})
  get_filename_component(parent ${exposed} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT ARG_EXCLUDE)
    file(CREATE_LINK ${ARG_FOLDER} ${exposed} SYMBOLIC)
  else()
    # One link per entry but the excluded ones; a new entry reconfigures.
    file(MAKE_DIRECTORY ${exposed})
    file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${ARG_FOLDER} ${ARG_FOLDER}/*)
    foreach(entry ${entries})
      if(NOT entry IN_LIST ARG_EXCLUDE AND NOT entry STREQUAL "CMakeLists.txt")
        file(CREATE_LINK ${ARG_FOLDER}/${entry} ${exposed}/${entry} SYMBOLIC)
      endif()
    endforeach()
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()
