# Warnings for our own targets only (third-party code is built without them).
function(pellam_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()
