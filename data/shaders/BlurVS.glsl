#version 120
// Post-processing quad: texture coordinates in texels of the source rectangle texture.
void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
