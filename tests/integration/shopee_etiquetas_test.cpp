// Tests of the shopee_etiquetas step arrive with it.
