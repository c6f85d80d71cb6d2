#version 120
// Buildings, props and rooms: model-space position and normal for lighting in model space.
varying vec3 modelPos;
varying vec3 modelNormal;

void main()
{
    modelPos = gl_Vertex.xyz;
    modelNormal = gl_Normal;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
