# Copies SOURCE to TARGET unless TARGET exists; either way TARGET is its owner's alone (0600):
# the file database holds every stored file.
if(NOT EXISTS "${TARGET}")
    get_filename_component(dir "${TARGET}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    file(COPY_FILE "${SOURCE}" "${TARGET}")
    message(STATUS "Made ${TARGET}")
endif()
file(CHMOD "${TARGET}" PERMISSIONS OWNER_READ OWNER_WRITE)
