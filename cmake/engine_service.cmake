# add_engine_service(NAME): the library platform_NAME from the .cpp files of the folder that calls
# it. Each service then links the services it builds on PUBLIC and its third-party library
# PRIVATE, so no game file can reach that library through it.
function(add_engine_service name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(platform_${name} STATIC ${sources})
  target_include_directories(platform_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(platform_${name} PRIVATE ${SIXTYHUNTS_WARNINGS})
endfunction()
