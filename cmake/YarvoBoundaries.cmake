# How the build keeps the console's libraries apart (docs/ARCHITECTURE.md says what it checks):
#
# - yarvo_check_includes(<library>): before any file of the library compiles, every include of
#   its files is checked against the libraries it links (directly or through them) and the Qt
#   modules among those links. An include of another library's header, or of a Qt module it
#   does not link (<QtWidgets/QWidget> in a core), fails the build with the file and the line.
# - yarvo_check_links_alone(<library>): a program that links the whole library (every object,
#   not only those something asks for) and its links, nothing else. A call into a library it
#   does not link, which the include check cannot see (a declaration written by hand), fails to
#   link.

set(YARVO_BOUNDARY_DIR ${CMAKE_BINARY_DIR}/boundaries)
set(YARVO_BOUNDARY_TABLE ${YARVO_BOUNDARY_DIR}/libraries.txt)
set(YARVO_QT_HEADERS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS})
if(NOT IS_DIRECTORY ${YARVO_QT_HEADERS}/QtCore)
    message(FATAL_ERROR "Qt's headers are not in ${YARVO_QT_HEADERS}")
endif()

add_executable(yarvo-check-includes ${PROJECT_SOURCE_DIR}/tools/boundaries/CheckIncludes.cpp)
set_target_properties(yarvo-check-includes PROPERTIES
    AUTOMOC OFF RUNTIME_OUTPUT_DIRECTORY ${YARVO_BOUNDARY_DIR})
# A tool the build runs: never instrumented, whatever sanitizers the build's own code carries.
target_compile_options(yarvo-check-includes PRIVATE -fno-sanitize=all)
target_link_options(yarvo-check-includes PRIVATE -fno-sanitize=all)

function(yarvo_check_includes library)
    set_property(GLOBAL APPEND PROPERTY YARVO_CHECKED_LIBRARIES ${library})
    set(stamp ${YARVO_BOUNDARY_DIR}/${library}.checked)
    add_custom_command(OUTPUT ${stamp}
        COMMAND yarvo-check-includes --table ${YARVO_BOUNDARY_TABLE} --library ${library}
            --source-root ${PROJECT_SOURCE_DIR} --include-root ${PROJECT_SOURCE_DIR}/src
            --qt-headers ${YARVO_QT_HEADERS} --binary-root ${CMAKE_BINARY_DIR} --stamp ${stamp}
        DEPENDS yarvo-check-includes ${YARVO_BOUNDARY_TABLE}
        DEPFILE ${stamp}.d
        COMMENT "Checking the includes of ${library}"
        VERBATIM)
    # A generated source: every object of the library waits for the check.
    target_sources(${library} PRIVATE ${stamp})
endfunction()

function(yarvo_check_links_alone library)
    set(program ${library}_links_alone)
    add_executable(${program} ${PROJECT_SOURCE_DIR}/tools/boundaries/LinksAlone.cpp)
    target_link_libraries(${program} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
    set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${YARVO_BOUNDARY_DIR})
    get_target_property(excluded ${library} EXCLUDE_FROM_ALL)
    if(excluded)
        set_target_properties(${program} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
endfunction()

# The table the include check reads: each checked library's folder, links and files, written
# once every library and its files are known (at the end of the top folder's CMakeLists.txt).
function(yarvo_write_boundary_table)
    get_property(libraries GLOBAL PROPERTY YARVO_CHECKED_LIBRARIES)
    set(content "")
    foreach(library IN LISTS libraries)
        string(APPEND content
            "library ${library}\n"
            "folder $<TARGET_PROPERTY:${library},SOURCE_DIR>\n"
            "links $<TARGET_PROPERTY:${library},LINK_LIBRARIES>\n"
            "interface $<TARGET_PROPERTY:${library},INTERFACE_LINK_LIBRARIES>\n"
            "sources $<TARGET_PROPERTY:${library},SOURCES>\n")
    endforeach()
    file(GENERATE OUTPUT ${YARVO_BOUNDARY_TABLE} CONTENT "${content}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL yarvo_write_boundary_table)
