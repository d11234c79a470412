# taviro_add_web_page(TARGET [FILES FILE...]): TARGET, a program linked with taviro::browser, as a
# web page in the folder TARGET of the current binary folder: index.html, display.js, page.js and
# page.css, TARGET.js and TARGET.wasm, and the data files it may open (by default the package's,
# from taviro_DATA_DIR; FILES alone, none). The page fetches a file from beside itself as the
# program first opens it. Serve the folder over HTTP(S).
function(taviro_add_web_page target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FILES")
    if(NOT DEFINED arg_FILES AND NOT FILES IN_LIST arg_KEYWORDS_MISSING_VALUES)
        list(TRANSFORM taviro_DATA_FILES PREPEND ${taviro_DATA_DIR}/ OUTPUT_VARIABLE arg_FILES)
    endif()
    set(template ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    set(page ${CMAKE_CURRENT_BINARY_DIR}/${target})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${page} SUFFIX .js)
    # Debian's Emscripten finds the modules of its JavaScript tools (acorn) in Debian's place.
    if(EXISTS /usr/share/nodejs/acorn)
        set_property(TARGET ${target} PROPERTY
                     RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
    endif()
    set(TAVIRO_PAGE_PROGRAM ${target})
    configure_file(${template}/index.html.in ${page}/index.html @ONLY)
    set(copies)
    foreach(file ${template}/display.js ${template}/page.js ${template}/page.css ${arg_FILES})
        cmake_path(GET file FILENAME name)
        add_custom_command(OUTPUT ${page}/${name}
                           COMMAND ${CMAKE_COMMAND} -E copy ${file} ${page}/${name}
                           DEPENDS ${file} VERBATIM)
        list(APPEND copies ${page}/${name})
    endforeach()
    add_custom_target(${target}-page ALL DEPENDS ${copies})
endfunction()
