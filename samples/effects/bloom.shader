Shader "Kiv/Bloom" {
}
