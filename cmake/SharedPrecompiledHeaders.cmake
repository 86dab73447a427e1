# venora_share_precompiled_headers()
# Called once every target exists. Every target that uses Qt compiles with a precompiled header of the Qt
# headers most sources include, made once per build and shared by the targets that link the same Qt modules:
# QtCore headers for the targets without widgets, QtWidgets ones too for those with. A compiler takes a
# precompiled header only where the Qt module macros it was made with are defined alike (QT_WIDGETS_LIB and
# the rest), which is what the split follows. QtTest stays out: it defines its macros with each test's own
# folders, so no header made once would fit two folders. Targets without Qt (the zbar baseline) get none.
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them.

set(VENORA_PCH_CORE_HEADERS
    <QByteArray> <QDateTime> <QDebug> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QList>
    <QObject> <QPointer> <QString> <QStringList> <QTimer> <QUrl> <QVariant>)
set(VENORA_PCH_WIDGETS_HEADERS
    ${VENORA_PCH_CORE_HEADERS}
    <QApplication> <QBoxLayout> <QImage> <QLabel> <QLineEdit> <QMouseEvent> <QPainter> <QPixmap> <QPushButton>
    <QScrollArea> <QWidget>)

# The QT_*_LIB macros a target compiles with: those of every target it links, directly or not.
function(venora_qt_macros target out)
    get_property(known GLOBAL PROPERTY VENORA_QT_MACROS_${target} SET)
    if(known)
        get_property(macros GLOBAL PROPERTY VENORA_QT_MACROS_${target})
        set(${out} "${macros}" PARENT_SCOPE)
        return()
    endif()
    set(macros "")
    get_target_property(definitions ${target} INTERFACE_COMPILE_DEFINITIONS)
    if(definitions)
        list(FILTER definitions INCLUDE REGEX "^QT_[A-Z]+_LIB$")
        list(APPEND macros ${definitions})
    endif()
    get_target_property(imported ${target} IMPORTED)
    set(links "")
    if(NOT imported)
        get_target_property(direct ${target} LINK_LIBRARIES)
        if(direct)
            list(APPEND links ${direct})
        endif()
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
        list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        if(TARGET "${link}")
            venora_qt_macros("${link}" linked)
            list(APPEND macros ${linked})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES macros)
    set_property(GLOBAL PROPERTY VENORA_QT_MACROS_${target} "${macros}")
    set(${out} "${macros}" PARENT_SCOPE)
endfunction()

# The Qt modules a target's shared precompiled header is made with, and the headers it holds; nothing for a
# target without Qt.
function(venora_precompiled_header_kind macros out_modules out_headers)
    set(modules "")
    set(headers "")
    if("QT_CORE_LIB" IN_LIST macros)
        set(modules Core)
        set(headers ${VENORA_PCH_CORE_HEADERS})
        if("QT_WIDGETS_LIB" IN_LIST macros)
            list(APPEND modules Gui Widgets)
            set(headers ${VENORA_PCH_WIDGETS_HEADERS})
        endif()
    endif()
    set(${out_modules} ${modules} PARENT_SCOPE)
    set(${out_headers} ${headers} PARENT_SCOPE)
endfunction()

function(venora_add_precompiled_header name modules headers)
    list(TRANSFORM modules PREPEND "Qt6::")
    set(source ${CMAKE_BINARY_DIR}/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own translation unit.\n" @ONLY)
    add_library(${name} OBJECT ${source})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
    target_link_libraries(${name} PRIVATE ${modules})
    target_precompile_headers(${name} PRIVATE ${headers})
    # ccache caches what uses a clang precompiled header only when the header holds no time stamp.
    target_compile_options(${name} PRIVATE "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
endfunction()

function(venora_share_precompiled_headers)
    if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
        return()
    endif()
    venora_targets_below(${CMAKE_SOURCE_DIR} targets)
    list(FILTER targets EXCLUDE REGEX "^venora_pch_")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        venora_qt_macros(${target} macros)
        venora_precompiled_header_kind("${macros}" modules headers)
        if(NOT modules)
            continue()
        endif()
        list(JOIN modules _ kind)
        string(TOLOWER "venora_pch_${kind}" shared)
        if(NOT TARGET ${shared})
            venora_add_precompiled_header(${shared} "${modules}" "${headers}")
        endif()
        target_precompile_headers(${target} REUSE_FROM ${shared})
    endforeach()
endfunction()
