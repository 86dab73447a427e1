# venora_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIME_ZONES])
# One QtTest executable, registered with CTest, run under the offscreen platform in UTC. With TIME_ZONES
# (tests whose results depend on the local date) it is registered a second time as <name>_east, run in
# Asia/Shanghai, eight hours east of UTC, where most of the client's users are: there the local date and
# the UTC date differ for a third of the day; and a third time as <name>_dst, run in Europe/Berlin, whose
# clocks skip an hour in spring and repeat one in autumn.
function(venora_add_test name)
    cmake_parse_arguments(T "TIME_ZONES" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    # A test is one source (with a fixture at most): nothing to gain from a unity build, in which GCC would
    # read the test as an included header and warn about its members of file-local types.
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
    set(environment "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu;QT_LOGGING_RULES=qt.qpa.*=false")
    set(registered ${name})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment};TZ=UTC")
    if(T_TIME_ZONES)
        add_test(NAME ${name}_east COMMAND ${name})
        set_tests_properties(${name}_east PROPERTIES ENVIRONMENT "${environment};TZ=Asia/Shanghai")
        add_test(NAME ${name}_dst COMMAND ${name})
        set_tests_properties(${name}_dst PROPERTIES ENVIRONMENT "${environment};TZ=Europe/Berlin")
        list(APPEND registered ${name}_east ${name}_dst)
    endif()
    set_tests_properties(${registered} PROPERTIES TIMEOUT 300)
    if(T_LABELS)
        set_tests_properties(${registered} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()

# venora_targets_below(<directory> <out>): every target defined in the directory and the folders below it.
function(venora_targets_below directory out)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(children DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        venora_targets_below(${child} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()
