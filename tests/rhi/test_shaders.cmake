# Shaders of the GPU tests, for every test folder (included before them).
find_program(GLSLANG_VALIDATOR glslangValidator REQUIRED)

# rhi_test_shaders(TARGET [INCLUDE dir] SOURCES...): compiles GLSL (.vert
# .frag .comp) to SPIR-V with the kit's entry-point names, into TARGET's
# shader folder; #include finds files in the INCLUDE folder.
function(rhi_test_shaders target)
  cmake_parse_arguments(ARG "" "INCLUDE" "" ${ARGN})
  set(includes)
  if(ARG_INCLUDE)
    set(includes -I${ARG_INCLUDE})
  endif()
  set(outputs)
  foreach(source IN LISTS ARG_UNPARSED_ARGUMENTS)
    get_filename_component(name ${source} NAME)
    get_filename_component(ext ${source} LAST_EXT)
    if(ext STREQUAL ".vert")
      set(entry VSMain)
    elseif(ext STREQUAL ".frag")
      set(entry PSMain)
    else()
      set(entry CSMain)
    endif()
    set(output ${CMAKE_CURRENT_BINARY_DIR}/shaders/${name}.spv)
    add_custom_command(OUTPUT ${output}
      COMMAND ${GLSLANG_VALIDATOR} -V --quiet --target-env vulkan1.3 -e ${entry} --source-entrypoint main
              ${includes} --depfile ${output}.d -o ${output} ${CMAKE_CURRENT_SOURCE_DIR}/${source}
      DEPENDS ${source}
      DEPFILE ${output}.d
      COMMENT "Compiling ${name} to SPIR-V")
    list(APPEND outputs ${output})
  endforeach()
  add_custom_target(${target}_shaders DEPENDS ${outputs})
  add_dependencies(${target} ${target}_shaders)
  target_compile_definitions(${target} PRIVATE RHI_TEST_SHADER_DIR="${CMAKE_CURRENT_BINARY_DIR}/shaders")
endfunction()
