# The order of the executable's list of libraries.
#
# The dynamic linker binds each symbol of each library by looking it up in the
# executable's list of libraries in order, then in what those need, breadth
# first; for most of them it walks past every library ahead of the one that
# defines the symbol. CMake would name Qt Core 10th, the C++ and C libraries
# 11th and 13th, and leave the rest (ICU, libdbus, Xlib, HarfBuzz, ...) to the
# breadth-first walk. resistor_binding_order names the libraries by how many
# bindings of a start they take, most first; the executable lists each of them
# that Qt and the program load here, found where they are found at configure
# time, and the rest follow in CMake's order.
#
# The order changes how soon a binding is found, not where: where two of
# these libraries define the same function or object, they stay in the order
# CMake gives them. Only copies of template instances, which the
# one-definition rule makes the same, may come from another library (Qt
# Core's instead of Qt D-Bus's); Qt D-Bus stays ahead of Qt Gui all the same.
# The test binding_order (tests/process) holds the program to that, against
# the same program linked in CMake's order.
set(resistor_binding_order
    libQt6Core libc libstdc++ libQt6DBus libQt6Gui libicuuc libdbus-1 libX11 libQt6Widgets
    libsystemd libharfbuzz libpng16 libxcb libfreetype libjpeg libzstd libb2 libmd libm
    liblzma libglib-2.0 libfontconfig)

# The libraries given (imported targets or paths) and every library they
# load: their names without ".so..." in `names`, their files at the same
# places in `files`.
function(resistor_library_files names files)
    set(found_names "")
    set(found_files "")
    foreach(library IN LISTS ARGN)
        if(TARGET ${library})
            get_target_property(library ${library} LOCATION)
        endif()
        get_filename_component(real "${library}" REALPATH)
        get_filename_component(name "${real}" NAME)
        string(REGEX REPLACE "\\.so.*$" "" name "${name}")
        list(APPEND found_names "${name}")
        list(APPEND found_files "${library}")
        execute_process(COMMAND ldd "${real}" OUTPUT_VARIABLE needed ERROR_QUIET RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "ldd cannot list what ${real} needs")
        endif()
        string(REGEX MATCHALL "[^\t\n ]+\\.so[^ ]* => /[^ ]+" pairs "${needed}")
        foreach(pair IN LISTS pairs)
            string(REGEX REPLACE "^([^ ]+)\\.so[^ ]* => (.+)$" "\\1" name "${pair}")
            string(REGEX REPLACE "^([^ ]+)\\.so[^ ]* => (.+)$" "\\2" file "${pair}")
            list(APPEND found_names "${name}")
            list(APPEND found_files "${file}")
        endforeach()
    endforeach()
    set(${names} "${found_names}" PARENT_SCOPE)
    set(${files} "${found_files}" PARENT_SCOPE)
endfunction()

# Link options that put `target`'s libraries in resistor_binding_order ahead
# of the rest; each named library that `libraries` do not load is left out.
function(resistor_order_bindings target)
    resistor_library_files(names files ${ARGN})
    set(ordered "")
    foreach(name IN LISTS resistor_binding_order)
        list(FIND names "${name}" at)
        if(at GREATER_EQUAL 0)
            list(GET files ${at} file)
            list(APPEND ordered "${file}")
        endif()
    endforeach()
    target_link_options(${target} BEFORE PRIVATE
        "LINKER:--push-state,--no-as-needed" ${ordered} "LINKER:--pop-state")
endfunction()
