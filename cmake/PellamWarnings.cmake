# What every target of our own gets: the warnings (third-party code is
# built without them) and the repository root as its include directory.
function(pellam_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  # The one include directory of our own headers: every include is
  # written from the repository root ("core/installer/fpath/path_name.h").
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()
