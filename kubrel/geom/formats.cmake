# The model formats STL, OBJ, PLY and DXF, and mesh analysis and repair.
target_sources(kubrel_geom PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DxfMeshFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mesh_repair.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshFileSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ObjMeshFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlyMeshFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StlMeshFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VertexNumbering.cpp
)
target_link_libraries(kubrel_geom PUBLIC kubrel_ply)
