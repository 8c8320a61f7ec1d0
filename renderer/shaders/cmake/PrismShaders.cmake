# Build-time shader pipeline: GLSL sources become SPIR-V through glslang,
# the optimiser folds what the front end leaves over specialization
# constants, and the words are embedded in the library with a registry.

find_program(PRISM_GLSLANG glslangValidator REQUIRED)
find_program(PRISM_SPIRV_OPT spirv-opt REQUIRED)
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(PRISM_SHADER_SCRIPTS ${CMAKE_CURRENT_LIST_DIR})
set(PRISM_SHADER_TARGET_ENV vulkan1.1)

# prism_embed_shaders(TARGET GLSL_DIR SOURCES ...)
# Each source (relative to GLSL_DIR) is registered under its relative path;
# its stage and entry point ("VSMain", "PSMain", "CSMain") follow from the
# extension. Files of GLSL_DIR can be included with #include.
function(prism_embed_shaders target glsl_dir)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/spirv)
  set(declarations "")
  set(entries "")
  foreach(name IN LISTS ARG_SOURCES)
    get_filename_component(ext ${name} LAST_EXT)
    if(ext STREQUAL ".vert")
      set(entry VSMain)
    elseif(ext STREQUAL ".frag")
      set(entry PSMain)
    elseif(ext STREQUAL ".comp")
      set(entry CSMain)
    else()
      message(FATAL_ERROR "${name}: unknown shader stage")
    endif()
    string(MAKE_C_IDENTIFIER ${name} symbol)
    set(raw ${out_dir}/${name}.raw.spv)
    set(opt ${out_dir}/${name}.spv)
    set(cpp ${out_dir}/${name}.cpp)
    get_filename_component(raw_dir ${raw} DIRECTORY)
    file(MAKE_DIRECTORY ${raw_dir})
    add_custom_command(OUTPUT ${raw}
      COMMAND ${PRISM_GLSLANG} --quiet -V --target-env ${PRISM_SHADER_TARGET_ENV}
              -e ${entry} --source-entrypoint main -I${glsl_dir}
              --depfile ${raw}.d -o ${raw} ${glsl_dir}/${name}
      DEPENDS ${glsl_dir}/${name}
      DEPFILE ${raw}.d
      COMMENT "Compiling shader ${name}"
      VERBATIM)
    add_custom_command(OUTPUT ${cpp}
      COMMAND ${PRISM_SPIRV_OPT} -O --scalar-block-layout --target-env=${PRISM_SHADER_TARGET_ENV} ${raw} -o ${opt}
      COMMAND ${Python3_EXECUTABLE} ${PRISM_SHADER_SCRIPTS}/embed_spirv.py ${opt} ${name} ${symbol} ${cpp}
      DEPENDS ${raw} ${PRISM_SHADER_SCRIPTS}/embed_spirv.py
      COMMENT "Embedding shader ${name}"
      VERBATIM)
    target_sources(${target} PRIVATE ${cpp})
    string(APPEND declarations "extern const uint32_t ${symbol}[];\nextern const size_t ${symbol}Size;\n")
    string(APPEND entries "    {\"${name}\", {${symbol}, ${symbol}Size}},\n")
  endforeach()
  set(PRISM_EMBEDDED_DECLARATIONS "${declarations}")
  set(PRISM_EMBEDDED_ENTRIES "${entries}")
  configure_file(${PRISM_SHADER_SCRIPTS}/embedded_spirv_table.cpp.in
                 ${out_dir}/embedded_spirv_table.cpp @ONLY)
  target_sources(${target} PRIVATE ${out_dir}/embedded_spirv_table.cpp)
endfunction()
