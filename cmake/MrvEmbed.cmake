# Turn binary files (compiled shaders, fonts) into C++ arrays linked into a target.
#   mrv_embed_files(<target> NAMESPACE <ns> FILES <path>...)
# Each file <dir>/<name>.<ext> becomes `const uint32_t`-aligned bytes named k<Name><Ext>
# (see embed.h for the generated declaration).
set(MRV_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake)

function(mrv_embed_identifier out path)
  get_filename_component(name ${path} NAME)
  string(REGEX REPLACE "[^A-Za-z0-9]+" "_" name "${name}")
  string(REGEX REPLACE "^_|_$" "" name "${name}")
  string(REPLACE "_" ";" parts "${name}")
  set(id "k")
  foreach(p IN LISTS parts)
    string(SUBSTRING "${p}" 0 1 first)
    string(SUBSTRING "${p}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND id "${first}${rest}")
  endforeach()
  set(${out} ${id} PARENT_SCOPE)
endfunction()

function(mrv_embed_files target)
  cmake_parse_arguments(E "" "NAMESPACE;HEADER" "FILES" ${ARGN})
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/embed_${target})
  file(MAKE_DIRECTORY ${gen})
  set(decls "")
  foreach(f IN LISTS E_FILES)
    mrv_embed_identifier(id ${f})
    set(cpp ${gen}/${id}.cpp)
    add_custom_command(OUTPUT ${cpp}
      COMMAND ${CMAKE_COMMAND} -DIN=${f} -DOUT=${cpp} -DID=${id} -DNS=${E_NAMESPACE}
              -P ${MRV_EMBED_SCRIPT}
      DEPENDS ${f} ${MRV_EMBED_SCRIPT} VERBATIM)
    target_sources(${target} PRIVATE ${cpp})
    string(APPEND decls "extern const unsigned char ${id}[];\nextern const size_t ${id}Size;\n")
  endforeach()
  if(E_HEADER)
    file(CONFIGURE OUTPUT ${gen}/${E_HEADER} CONTENT
"// Generated: embedded files of ${target}.
#pragma once
#include <cstddef>
namespace ${E_NAMESPACE} {
${decls}}
")
    target_include_directories(${target} PUBLIC ${gen})
  endif()
endfunction()

# Compile GLSL with glslc at build time and embed the SPIR-V.
#   mrv_add_shaders(<target> NAMESPACE <ns> HEADER <name.h> SHADERS <file.vert|.frag|.comp>...)
function(mrv_add_shaders target)
  cmake_parse_arguments(S "" "NAMESPACE;HEADER" "SHADERS" ${ARGN})
  set(spvs "")
  foreach(src IN LISTS S_SHADERS)
    get_filename_component(abs ${src} ABSOLUTE)
    get_filename_component(name ${src} NAME)
    # The SPIR-V keeps its source's name, so crt.vert becomes the array kCrtVert.
    set(spv ${CMAKE_CURRENT_BINARY_DIR}/spv/${name})
    add_custom_command(OUTPUT ${spv}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/spv
      COMMAND Vulkan::glslc --target-env=vulkan1.3 -O ${MRV_WERROR_FLAG} -MD -MF ${spv}.d -o ${spv} ${abs}
      DEPENDS ${abs} DEPFILE ${spv}.d VERBATIM)
    list(APPEND spvs ${spv})
  endforeach()
  mrv_embed_files(${target} NAMESPACE ${S_NAMESPACE} HEADER ${S_HEADER} FILES ${spvs})
endfunction()
