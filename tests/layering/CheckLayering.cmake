# Fails when a source includes a header of a folder above its own (run with -DROOT=<source tree>).
# Ranks, bottom to top; folders of one rank may not include each other. The feature folders of one ui area
# (ui/points/*, ui/account/*, ui/shell/*) count as that area's folder and may include each other.
set(ranks
    "resources=0"
    "core=1"
    "platform/device=2" "platform/input=2" "platform/camera=2" "platform/overlays=2" "platform/web=2"
    "platform/media=2" "net=2" "store=2" "push=2"
    "platform/screens=3"
    "app=4"
    "ui/shell/common=5"
    "ui/shell=6"
    "ui/points=6" "ui/account=6")

# The ranked folder a path lies in (the longest prefix in the table), and its rank.
function(folder_of path out_folder out_rank)
    set(best "")
    set(best_rank "")
    foreach(entry IN LISTS ranks)
        string(REPLACE "=" ";" pair "${entry}")
        list(GET pair 0 folder)
        list(GET pair 1 rank)
        string(LENGTH "${folder}" length)
        string(LENGTH "${best}" best_length)
        if(path MATCHES "^${folder}/" AND length GREATER best_length)
            set(best "${folder}")
            set(best_rank "${rank}")
        endif()
    endforeach()
    set(${out_folder} "${best}" PARENT_SCOPE)
    set(${out_rank} "${best_rank}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/*.cpp" "${ROOT}/*.h")
set(faults "")
foreach(source IN LISTS sources)
    if(source MATCHES "^(build[^/]*|tests|tools|bench|app/main)/")
        continue()
    endif()
    folder_of("${source}" from from_rank)
    if(from STREQUAL "")
        continue()
    endif()
    file(STRINGS "${ROOT}/${source}" lines REGEX "^#include \"[a-z]+/")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
        folder_of("${header}" to to_rank)
        if(to STREQUAL "" OR to STREQUAL from)
            continue()
        endif()
        if(to_rank LESS from_rank)
            continue()
        endif()
        list(APPEND faults "${source} includes ${header} (${from} may not include ${to})")
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Includes that run upwards or sideways:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "layering: ${count} files checked, every include points downwards")
