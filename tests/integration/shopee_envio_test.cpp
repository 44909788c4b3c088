// Tests of the shopee_envio step arrive with it.
