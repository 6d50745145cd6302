# The model formats STL, OBJ, PLY and DXF, and mesh analysis and repair.
target_sources(kubrel_geom PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Mesh_repair.cpp
)
