#version 120
// The road and the garage floor: model-space position with the tangent and binormal of each corner
// (texture coordinates 1 and 2) for the normal map.
varying vec3 modelPos;
varying vec3 modelNormal;
varying vec3 modelTangent;
varying vec3 modelBinormal;

void main()
{
    modelPos = gl_Vertex.xyz;
    modelNormal = gl_Normal;
    modelTangent = gl_MultiTexCoord1.xyz;
    modelBinormal = gl_MultiTexCoord2.xyz;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
