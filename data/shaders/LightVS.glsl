#version 120
// Car parts and lamps: the lights and the camera arrive in model space, so the vertex stays as it is.
varying vec3 modelPos;
varying vec3 modelNormal;
varying vec3 modelTangent;
varying vec3 modelBinormal;
varying vec3 eyePos;
varying vec3 eyeNormal;

void main()
{
    modelPos = gl_Vertex.xyz;
    modelNormal = gl_Normal;
    modelTangent = gl_MultiTexCoord1.xyz;
    modelBinormal = gl_MultiTexCoord2.xyz;
    eyePos = (gl_ModelViewMatrix * gl_Vertex).xyz;
    eyeNormal = gl_NormalMatrix * gl_Normal;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
