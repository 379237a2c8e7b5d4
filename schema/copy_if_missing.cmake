# Copies SOURCE to TARGET unless TARGET exists.
if(NOT EXISTS "${TARGET}")
    get_filename_component(dir "${TARGET}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    file(COPY_FILE "${SOURCE}" "${TARGET}")
    message(STATUS "Made ${TARGET}")
endif()
